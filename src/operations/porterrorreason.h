#pragma once

#include <string>
#include <vector>

#include "serial/serialports.h"

// Why a port failed, in the user's terms, to stand after "Port <name> error.": the
// operating system's reason for the error number and, where there is a usual remedy
// (the group that may open the device, another program holding it), that remedy.
// A device's own reason (the simulated bus's: a wrong line of its file, a state
// directory it cannot make) stands alone in place of the error number's. Empty when the
// reason is not known (no device reason, error number 0).
// A port that is not there also names the ports that are (PresentPorts).
std::vector<std::string> PortErrorReason(const std::string& portName, int errorNumber,
                                         const std::string& deviceReason);

// "Serial ports here: /dev/ttyUSB0 (FTDI FT232R USB UART, 0403:6001, serial A50285BI),
// /dev/ttyS0 (serial)." or "No serial port was found on this machine."
std::string PresentPorts(const std::vector<SerialPortInfo>& ports);
