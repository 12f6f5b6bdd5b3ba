#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/datacontainer.h"
#include "link/frames.h"
#include "operations/plc.h"

// The sizes a real device can have, in bytes, so that nothing is ever sized from a
// nonsense model file. Flash: the largest image the HEX reader accepts. EEPROM: what
// the 16-bit length parameter of the protocol can count. Page: one block on the wire.
// Pages: what the 16-bit page index of a page request addresses.
constexpr std::int64_t MaxFlashSize = DataContainer::MaxHexImage;
constexpr std::int64_t MaxEepromSize = 0x10000;
constexpr std::int64_t MaxPageSize = MaxBlockData;
constexpr std::int64_t MaxPageCount = 0x10000;

// Model files are loaded as written, so a device record may hold sizes no operation
// can serve. These checks run before an operation touches a buffer or the line; each
// gives the text of the error box that refuses the operation, or nothing when the
// record serves.

// Flash: a positive page size, a positive flash size up to MaxFlashSize, and at most
// MaxPageCount pages. A write also needs a page of at most MaxPageSize.
std::optional<std::string> FlashModelProblem(const PLC& device, bool writing);

// EEPROM: a positive size up to MaxEepromSize.
std::optional<std::string> EepromModelProblem(const PLC& device);

// An EEPROM image that one block cannot carry (more than 4096 bytes).
std::optional<std::string> EepromImageProblem(std::uint32_t imageLength);
