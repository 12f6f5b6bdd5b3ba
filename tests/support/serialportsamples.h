#pragma once

#include <vector>

#include "serial/serialports.h"

// The ports of a bench machine as a listing shows them: an FTDI USB adapter with every
// fact the system gives (/dev/ttyUSB0) and a native UART with its name and driver only
// (/dev/ttyS0).
std::vector<SerialPortInfo> TwoSerialPorts();
