#pragma once

#include <memory>
#include <string>

#include "serial/serialdevice.h"

// The device behind a port name, for Transceiver::SetDeviceFactory: the simulated bus for
// "sim:<file>", a network port server for "rfc2217://HOST:PORT", the real termios port
// for every other name. Never null.
std::unique_ptr<SerialDevice> MakeSerialDevice(const std::string& name);
