#pragma once

#include <cstdint>
#include <string>

// What a first start asks for when no folder holds a config.cfg: the port (or the
// simulated bus of the examples), the baud rate and the device list.
struct FirstSetupChoice {
  bool Simulated = false;  // the built-in simulated bus of the examples; Port is not used
  std::string Port;        // a device path such as /dev/ttyUSB0
  std::int32_t Baudrate = 19200;
  std::string Items;  // items.cfg as typed: one name=address per line
};

// The device list offered at first: the examples' items.cfg, whose devices the simulated
// bus of the examples holds.
std::string ExampleItems();

// Writes items.cfg, for the simulated bus the examples' bus.cfg, and config.cfg last into
// folder (made when missing), each file whole or not at all, so that config.cfg, which
// makes the folder the one read at start-up, only comes once the rest is there. The
// choice is checked first by the start-up's own rules, in a folder of its own. Returns
// the problem ("File items.cfg format error\n'' is not a valid integer value", "Cannot
// save to ...: Permission denied"), or empty when done.
std::string WriteFirstSetup(const std::string& folder, const FirstSetupChoice& choice);
