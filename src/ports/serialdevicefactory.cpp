#include "ports/serialdevicefactory.h"

#include "link/termiosdevice.h"
#include "sim/simbus.h"

std::unique_ptr<SerialDevice> MakeSerialDevice(const std::string& name) {
  if (name.rfind("sim:", 0) == 0) return std::make_unique<SimBus>();
  return std::make_unique<TermiosDevice>();
}
