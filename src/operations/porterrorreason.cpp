/*
 * Turns a failed port's error number into lines of text for the user. For a missing device it also
 * lists the ports that are present, so a mistyped name shows at once.
 */
#include "operations/porterrorreason.h"

#include <cerrno>
#include <cstring>

#include "platform/portpermission.h"

std::vector<std::string> PortErrorReason(const std::string& portName, int errorNumber,
                                         const std::string& deviceReason) {
  if (!deviceReason.empty()) return {deviceReason};
  if (errorNumber == 0) return {};
  std::vector<std::string> lines{std::string(std::strerror(errorNumber)) + "."};
  switch (errorNumber) {
    case EACCES:
    case EPERM:
      // An empty remedy adds no line, so the system's own text then stands alone.
      if (std::string remedy = PortPermissionRemedy(portName); !remedy.empty())
        lines.push_back(remedy);
      break;
    case EBUSY:
      lines.push_back("Another program holds " + portName + "; close it and try again.");
      break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      lines.push_back("No such device: check the port name and that the adapter is plugged in.");
      lines.push_back(PresentPorts(ListSerialPorts()));
      break;
    default:
      break;
  }
  return lines;
}

std::string PresentPorts(const std::vector<SerialPortInfo>& ports) {
  if (ports.empty()) return "No serial port was found on this machine.";
  std::string text = "Serial ports here: ";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // The separator goes before each entry but the first: two ports read "A, B" and the full stop
    // follows.
    text += (i > 0 ? ", " : "") + DescribeSerialPort(ports[i]);
  }
  return text + ".";
}
