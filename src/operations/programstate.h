#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/datacontainer.h"
#include "image/sourceimage.h"
#include "image/textlines.h"
#include "operations/plc.h"

// The state the operations share with the shell that started them. One instance lives
// for the whole run (the window or the command line owns it).
struct ProgramState {
  DataContainer ImageBuffer;  // the whole flash or EEPROM image of an operation
  DataContainer PageBuffer;   // one flash page while it is read or verified
  SourceImage Source;         // what a write or a verify takes: the opened file, or data just read
  TextLines SourceLines;      // the HEX text of data just read, as a save writes it
  std::string SourceName;     // the opened source file's path; empty for data just read
  std::vector<std::uint8_t> ItemAddresses;  // bus address of each device-list entry
  PLC CurrentDevice;                        // the selected and identified device
  bool Connected = false;                   // a device is identified and its model file loaded
  bool FlashFileLoaded = false;             // Source holds flash data
  bool EepromFileLoaded = false;            // Source holds EEPROM data
};
