#pragma once

#include <string>

#include "cli/runreport.h"

// The line of standard output for one device, with its line end, e.g.
// "Pump (address 5): write-flash: Complete successfully" or
// "address 7: 1E950F ATmega328P, flash 32768 bytes, EEPROM 1024 bytes, page 128 bytes".
std::string SummaryLine(const DeviceResult& result, Command command);

// What a device's identification found, e.g. "1E9205 ATmega48, flash 4096 bytes,
// EEPROM 256 bytes, page 64 bytes" (the signature alone without a model file).
std::string DeviceFacts(const DeviceResult& result);
