#pragma once

#include <string>
#include <vector>

#include "serial/serialports.h"

// The serial ports the kernel lists under sysClassTty (/sys/class/tty), named as device
// nodes in devFolder (/dev); only those whose node exists. A tty without a device behind
// it (a virtual console, a pseudo-terminal) is none, and neither is a UART slot the
// kernel reserves without a chip behind it (its type is 0). A USB adapter's ids and
// texts come from the USB device above the tty.
std::vector<SerialPortInfo> ListSysfsTtys(const std::string& sysClassTty,
                                          const std::string& devFolder);
