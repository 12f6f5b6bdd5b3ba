/*
 * Creates a TermiosDevice whatever the name; the argument is unused.
 */
#include "serial/nativeserialdevice.h"
#include "serial/termiosdevice.h"

std::unique_ptr<SerialDevice> MakeNativeSerialDevice(const std::string& name) {
  static_cast<void>(name);
  return std::make_unique<TermiosDevice>();
}
