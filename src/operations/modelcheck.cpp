#include "operations/modelcheck.h"

#include <cstdint>

#include "image/datacontainer.h"
#include "link/frames.h"

namespace {
constexpr std::int64_t PageIndexLimit = 0x10000;  // page indices travel in 16 bits

bool ImageSizeValid(std::int32_t size) {
  return size > 0 && static_cast<std::uint32_t>(size) <= DataContainer::MaxHexImage;
}
}  // namespace

std::optional<std::string> FlashModelProblem(const PLC& device, bool writing) {
  if (!ImageSizeValid(device.PageSize)) return device.DeviceName + " has no valid flash page size.";
  if (writing && device.PageSize > MaxBlockData) {
    return device.DeviceName + " has a flash page size too big to be sent in one block.";
  }
  if (!ImageSizeValid(device.FlashSize)) return device.DeviceName + " has no valid flash size.";
  const std::int64_t pages =
      (static_cast<std::int64_t>(device.FlashSize) + device.PageSize - 1) / device.PageSize;
  if (pages > PageIndexLimit) {
    return device.DeviceName + " has more flash pages than a page request can address.";
  }
  return std::nullopt;
}

std::optional<std::string> EepromModelProblem(const PLC& device) {
  if (!ImageSizeValid(device.EepromSize)) return device.DeviceName + " has no valid EEPROM size.";
  return std::nullopt;
}

std::optional<std::string> EepromImageProblem(std::uint32_t imageLength) {
  if (imageLength <= static_cast<std::uint32_t>(MaxBlockData)) return std::nullopt;
  return "Source file contains " + std::to_string(imageLength) +
         " bytes of EEPROM data; one block carries at most " + std::to_string(MaxBlockData) + ".";
}
