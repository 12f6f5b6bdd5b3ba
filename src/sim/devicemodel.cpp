#include "sim/devicemodel.h"

#include <cstdint>
#include <cstdio>

#include "image/configtext.h"

namespace {

constexpr std::int64_t MaxMemory = 16 * 1024 * 1024;

}  // namespace

bool ReadDeviceModel(const std::string& path, DeviceModel& model, std::string& error) {
  try {
    const TextLines lines = ReadTextFile(path);
    const std::int64_t flash = (std::int64_t{StrToInt(LookupValue(lines, "FLASHEND"))} + 1) * 2;
    const std::int64_t eeprom = std::int64_t{StrToInt(LookupValue(lines, "EEPROMEND"))} + 1;
    const std::int64_t page = std::int64_t{StrToInt(LookupValue(lines, "PAGESIZE"))} * 2;
    if (flash <= 0 || flash > MaxMemory || eeprom < 0 || eeprom > MaxMemory || page <= 0 ||
        page > flash) {
      error = "model file " + path + ": no device has this memory geometry";
      return false;
    }
    model.Name = LookupValue(lines, "DEVICE");
    model.FlashSize = static_cast<std::size_t>(flash);
    model.EepromSize = static_cast<std::size_t>(eeprom);
    model.PageSize = static_cast<std::size_t>(page);
    return true;
  } catch (const FileOpenError& e) {
    error = e.what();
  } catch (const ConversionError& e) {
    error = "model file " + path + ": " + e.what();
  }
  return false;
}

std::string ModelFilePath(const std::string& directory, unsigned long signature) {
  char name[16];
  std::snprintf(name, sizeof name, "%06lX.cfg", signature & 0xFFFFFFul);
  return directory + "/" + name;
}
