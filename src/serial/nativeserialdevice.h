#pragma once

#include <memory>
#include <string>

#include "serial/serialdevice.h"

// The device for a port of this machine by its system name ("/dev/ttyUSB0" on Linux,
// "COM3" on Windows), not yet open. Never null.
std::unique_ptr<SerialDevice> MakeNativeSerialDevice(const std::string& name);
