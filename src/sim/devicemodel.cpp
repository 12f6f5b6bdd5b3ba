/*
 * Reads a device type's name and sizes through ModelFile, refuses a geometry the simulation cannot
 * hold, and turns the exceptions of the reading into an error text.
 */
#include "sim/devicemodel.h"

#include <cstdint>

#include "image/modelfile.h"
#include "image/strtoint.h"
#include "image/textfile.h"

namespace {

constexpr std::int64_t MaxMemory = 16 * 1024 * 1024;

}  // namespace

bool ReadDeviceModel(const std::string& path, DeviceModel& model, std::string& error) {
  try {
    const ModelFile file(path);
    const std::int64_t flash = file.FlashSize();
    const std::int64_t eeprom = file.EepromSize();
    const std::int64_t page = file.PageSize();
    // Checked while still signed 64-bit, so negative sizes are caught before the casts to size_t.
    // An EEPROM size of 0 is allowed, and a page may fill the whole flash.
    if (flash <= 0 || flash > MaxMemory || eeprom < 0 || eeprom > MaxMemory || page <= 0 ||
        page > flash) {
      error = "model file " + path + ": no device has this memory geometry";
      return false;
    }
    model.Name = file.DeviceName();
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
