#pragma once

#include <memory>
#include <string>

#include "serial/forwardingdevice.h"

// A serial device that forwards every call to one held in common, so that a test can
// give a COMport (which owns its device) a SimBus and still read the bus back after the
// port has closed:
//   auto bus = std::make_shared<SimBus>(SimBusOptions{.TimeScale = 0.01});
//   port.SetDeviceFactory([bus](const std::string&) { return ShareSerialDevice(bus); });
class SharedSerialDevice : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;
};

// A SharedSerialDevice for the given device, ready for a SerialDeviceFactory.
inline std::unique_ptr<SerialDevice> ShareSerialDevice(std::shared_ptr<SerialDevice> device) {
  return std::make_unique<SharedSerialDevice>(std::move(device));
}
