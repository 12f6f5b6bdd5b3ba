#pragma once

#include <string>
#include <vector>

// Why a port failed, in the user's terms, to stand after "Port <name> error.": the
// operating system's reason for the error number and, where there is a usual remedy
// (the group that may open the device, another program holding it), that remedy.
// For the simulated bus ("sim:<file>") the bus's own reason why its file does not
// serve. Empty when the reason is not known (error number 0).
std::vector<std::string> PortErrorReason(const std::string& portName, int errorNumber);
