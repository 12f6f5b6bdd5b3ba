/*
 * Each check returns a message for the first problem it meets, or nullopt when there is none. In
 * FlashModelProblem the order matters: the page size must be proved positive before it divides the
 * flash size.
 */
#include "operations/modelcheck.h"

namespace {
bool SizeValid(std::int32_t size, std::int64_t highest) { return size > 0 && size <= highest; }
}  // namespace

std::optional<std::string> FlashModelProblem(const PLC& device, bool writing) {
  if (!SizeValid(device.PageSize, MaxFlashSize))
    return device.DeviceName + " has no valid flash page size.";
  if (writing && device.PageSize > MaxPageSize) {
    return device.DeviceName + " has a flash page size too big to be sent in one block.";
  }
  if (!SizeValid(device.FlashSize, MaxFlashSize))
    return device.DeviceName + " has no valid flash size.";
  // Rounded up, so a partly filled last page counts: 1000 bytes in pages of 128 give 1127 / 128 =
  // 8. The 64-bit sum cannot overflow.
  const std::int64_t pages =
      (static_cast<std::int64_t>(device.FlashSize) + device.PageSize - 1) / device.PageSize;
  // Exactly 65536 pages still pass, since their indexes end at 65535.
  if (pages > MaxPageCount) {
    return device.DeviceName + " has more flash pages than a page request can address.";
  }
  return std::nullopt;
}

std::optional<std::string> EepromModelProblem(const PLC& device) {
  if (!SizeValid(device.EepromSize, MaxEepromSize))
    return device.DeviceName + " has no valid EEPROM size.";
  return std::nullopt;
}

std::optional<std::string> EepromImageProblem(std::uint32_t imageLength) {
  if (imageLength <= static_cast<std::uint32_t>(MaxBlockData)) return std::nullopt;
  return "Source file contains " + std::to_string(imageLength) +
         " bytes of EEPROM data; one block carries at most " + std::to_string(MaxBlockData) + ".";
}
