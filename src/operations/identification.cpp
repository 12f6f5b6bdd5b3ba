/*
 * Finds out which device answers at an address and loads its properties into the program state.
 * IdentifyDevice queries the signature, uses it to choose the model file and has ReadModel fill
 * CurrentDevice, with Bounded checking each size. A bad value travels up as a ModelError and
 * becomes an error box. CurrentDevice is written in place, so after a failure it can hold a mix of
 * new and earlier values, and only Connected tells that it is complete.
 */
#include "operations/identification.h"

#include <cstdint>
#include <stdexcept>

#include "image/modelfile.h"
#include "image/strtoint.h"
#include "image/textfile.h"
#include "operations/answeringaddress.h"
#include "operations/modelcheck.h"

namespace {

// A model file value that stops the identification; what() is the reason.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One size of the file within the host's limits; a value that is no integer and one out of
// range both stop the identification with their reason.
std::int32_t Bounded(const ModelFile& file, std::int64_t (ModelFile::*size)() const,
                     std::int64_t lowest, std::int64_t highest, const char* key, const char* what) {
  std::int64_t bytes = 0;
  try {
    bytes = (file.*size)();
  } catch (const ConversionError& error) {
    // Rethrown as a ModelError so that IdentifyDevice reports it under the file's name, like a
    // size out of range.
    throw ModelError(error.what());
  }
  // Checked in 64 bits before the cast: cut to 32 bits, 4294967298 would read as 2.
  if (bytes < lowest || bytes > highest) {
    throw ModelError(std::string(key) + " gives " + what + " of " + std::to_string(bytes) +
                     " bytes; a device has " + std::to_string(lowest) + " to " +
                     std::to_string(highest));
  }
  return static_cast<std::int32_t>(bytes);
}

// Keys in this order; a failing key stops the reading and leaves the values read
// before it in place.
void ReadModel(const ModelFile& file, PLC& device) {
  device.DeviceName = file.DeviceName();
  device.FlashSize =
      Bounded(file, &ModelFile::FlashSize, 2, MaxFlashSize, "FLASHEND", "a flash size");
  device.EepromSize =
      Bounded(file, &ModelFile::EepromSize, 1, MaxEepromSize, "EEPROMEND", "an EEPROM size");
  const std::int32_t pageSize =
      Bounded(file, &ModelFile::PageSize, 2, MaxPageSize, "PAGESIZE", "a page size");
  // Bounded has made pageSize at least 2, so neither division is by zero. A flash of 32768 bytes
  // in pages of 128 leaves no remainder and gives 256 pages; pages of 100 would leave 68 bytes
  // over and be refused.
  if (device.FlashSize % pageSize != 0) {
    throw ModelError("The flash size " + std::to_string(device.FlashSize) +
                     " is not a whole number of pages of " + std::to_string(pageSize) + " bytes");
  }
  if (device.FlashSize / pageSize > MaxPageCount) {
    throw ModelError("The flash has " + std::to_string(device.FlashSize / pageSize) +
                     " pages; a page index reaches " + std::to_string(MaxPageCount));
  }
  // Stored after both checks, so a page size they refuse never reaches the device, although the
  // new flash and EEPROM sizes are already there.
  device.PageSize = pageSize;
}

}  // namespace

bool IdentifyDevice(ProgramState& state, Transceiver& transceiver, Shell& shell,
                    std::uint8_t address, const std::string& modelDirectory) {
  // Cleared before the query, so each early return and an exception leave the program
  // disconnected.
  state.Connected = false;
  shell.RestoreControls();
  transceiver.StopListening();

  PLC& device = state.CurrentDevice;
  device.Sig = transceiver.ReadSignature(address);
  const auto foreign = ForeignAnswerText(address, device.Sig);
  if (device.Sig == 0 || foreign) {
    // A foreign answer has put another device's signature here; it must not stay as the current
    // one.
    device.Sig.Clear();
    if (foreign) shell.SetStatusText(*foreign);
    shell.ShowDeviceText("Device not found");
    shell.SetLamp(Shell::RedLamp);
    return false;
  }

  try {
    // The signature is kept when this fails, and the error box for a bad value names the file by
    // it.
    ReadModel(ModelFile(ModelFilePath(modelDirectory, device.Sig.Value())), device);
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
