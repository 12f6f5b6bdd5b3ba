#pragma once

#include <cstddef>
#include <string>

// Name and memory geometry of a device type, in bytes, as its model file gives them.
struct DeviceModel {
  std::string Name;
  std::size_t FlashSize = 0;
  std::size_t EepromSize = 0;
  std::size_t PageSize = 0;
};

// Reads the model file at path (ModelFile) with the simulated bus's own limits. False with a reason
// in error when the file cannot be read, a value is no integer, or the geometry is not
// one a device can have (no flash, no page, sizes beyond 16 MiB).
bool ReadDeviceModel(const std::string& path, DeviceModel& model, std::string& error);
