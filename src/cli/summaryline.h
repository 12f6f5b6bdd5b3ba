#pragma once

#include <string>

#include "cli/runreport.h"

// The line of standard output for one device, with its line end, e.g.
// "Pump (address 5): write-flash: Complete successfully" or
// "address 7: 1E950F ATmega328P, flash 32768 bytes, EEPROM 1024 bytes, page 128 bytes".
// A dry run's line names the command it stood for and what the identification found:
// "Pump (address 5): dry run of write-flash: 1E9205 ATmega48, ...; nothing was written".
std::string SummaryLine(const DeviceResult& result, Command command, bool dryRun = false);

// What a device's identification found, e.g. "1E9205 ATmega48, flash 4096 bytes,
// EEPROM 256 bytes, page 64 bytes" (the signature alone without a model file).
std::string DeviceFacts(const DeviceResult& result);
