#include "operations/identification.h"

#include <cstdint>
#include <stdexcept>

#include "image/configtext.h"
#include "operations/answeringaddress.h"
#include "operations/modelcheck.h"

namespace {

// A model file value that stops the identification; what() is the reason.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::int64_t Value(const TextLines& lines, const char* key) {
  try {
    return StrToInt(LookupValue(lines, key));
  } catch (const ConversionError& error) {
    throw ModelError(error.what());
  }
}

std::int32_t Bounded(std::int64_t bytes, std::int64_t lowest, std::int64_t highest, const char* key,
                     const char* what) {
  if (bytes < lowest || bytes > highest) {
    throw ModelError(std::string(key) + " gives " + what + " of " + std::to_string(bytes) +
                     " bytes; a device has " + std::to_string(lowest) + " to " +
                     std::to_string(highest));
  }
  return static_cast<std::int32_t>(bytes);
}

// Keys in this order; a failing key stops the reading and leaves the values read
// before it in place.
void ReadModel(const TextLines& lines, PLC& device) {
  device.DeviceName = LookupValue(lines, "DEVICE");
  device.FlashSize =
      Bounded((Value(lines, "FLASHEND") + 1) * 2, 2, MaxFlashSize, "FLASHEND", "a flash size");
  device.EepromSize =
      Bounded(Value(lines, "EEPROMEND") + 1, 1, MaxEepromSize, "EEPROMEND", "an EEPROM size");
  const std::int32_t pageSize =
      Bounded(Value(lines, "PAGESIZE") * 2, 2, MaxPageSize, "PAGESIZE", "a page size");
  if (device.FlashSize % pageSize != 0) {
    throw ModelError("The flash size " + std::to_string(device.FlashSize) +
                     " is not a whole number of pages of " + std::to_string(pageSize) + " bytes");
  }
  if (device.FlashSize / pageSize > MaxPageCount) {
    throw ModelError("The flash has " + std::to_string(device.FlashSize / pageSize) +
                     " pages; a page index reaches " + std::to_string(MaxPageCount));
  }
  device.PageSize = pageSize;
}

}  // namespace

std::string ModelFilePath(const std::string& modelDirectory, const Signature& signature) {
  const std::string fileName = signature.ToHex() + ".cfg";
  if (modelDirectory.empty()) return fileName;
  return modelDirectory + "/" + fileName;
}

bool IdentifyDevice(ProgramState& state, Transceiver& transceiver, Shell& shell,
                    std::uint8_t address, const std::string& modelDirectory) {
  state.Connected = false;
  shell.RestoreControls();

  PLC& device = state.CurrentDevice;
  device.Sig = transceiver.ReadSignature(address);
  const auto foreign = ForeignAnswerText(address, device.Sig);
  if (device.Sig == 0 || foreign) {
    device.Sig.Clear();
    if (foreign) shell.SetStatusText(*foreign);
    shell.ShowDeviceText("Device not found");
    shell.SetLamp(Shell::RedLamp);
    return false;
  }

  try {
    ReadModel(ReadTextFile(ModelFilePath(modelDirectory, device.Sig)), device);
  } catch (const FileOpenError& error) {
    shell.ShowError(error.what());
    return false;
  } catch (const ModelError& error) {
    shell.ShowError("File " + device.Sig.ToHex() + " format error\n" + error.what());
    return false;
  }

  shell.ShowDeviceText(device.DeviceName);
  shell.SetStatusText("");
  shell.SetLamp(Shell::GreenLamp);
  state.Connected = true;
  shell.RestoreControls();
  return true;
}
