#pragma once

#include <string>

// The usual remedy when the user may not open a port: on Linux, the group that may open
// the device and how to join it. Empty where the system has none to offer (Windows
// guards a port by holding it for one program, not by permissions).
std::string PortPermissionRemedy(const std::string& portName);
