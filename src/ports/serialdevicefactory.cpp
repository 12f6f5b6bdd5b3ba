/*
 * Chooses the device from the start of the name; a name with neither prefix goes to the native
 * port.
 */
#include "ports/serialdevicefactory.h"

#include "serial/nativeserialdevice.h"
#include "serial/rfc2217address.h"
#include "serial/rfc2217device.h"
#include "sim/simbus.h"

std::unique_ptr<SerialDevice> MakeSerialDevice(const std::string& name) {
  if (name.rfind("sim:", 0) == 0) return std::make_unique<SimBus>();
  if (IsRfc2217Name(name)) return std::make_unique<Rfc2217Device>();
  return MakeNativeSerialDevice(name);
}
