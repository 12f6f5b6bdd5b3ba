/*
 * Creates a Win32SerialDevice whatever the name; the argument is unused.
 */
#include "serial/nativeserialdevice.h"
#include "serial/win32serialdevice_win.h"

std::unique_ptr<SerialDevice> MakeNativeSerialDevice(const std::string& name) {
  static_cast<void>(name);
  return std::make_unique<Win32SerialDevice>();
}
