#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "operations/plc.h"

// Model files are loaded as written, so a device record may hold sizes no operation
// can serve. These checks run before an operation touches a buffer or the line; each
// gives the text of the error box that refuses the operation, or nothing when the
// record serves.

// Flash: a positive page size, a positive flash size within what an image can hold,
// and no more pages than the 16-bit page index of the protocol can address. A write
// also needs a page that fits one block of the transmit buffer.
std::optional<std::string> FlashModelProblem(const PLC& device, bool writing);

// EEPROM: a positive size within what an image can hold.
std::optional<std::string> EepromModelProblem(const PLC& device);

// An EEPROM image that one block cannot carry (more than 4096 bytes).
std::optional<std::string> EepromImageProblem(std::uint32_t imageLength);
