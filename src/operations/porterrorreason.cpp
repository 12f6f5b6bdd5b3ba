#include "operations/porterrorreason.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The remedy for a device node the user may not open. The usual case is a port whose
// group (dialout on Debian) may read and write it: joining that group is the remedy.
std::string PermissionRemedy(const std::string& portName) {
  struct stat info {};
  if (stat(portName.c_str(), &info) != 0) {
    return "Your user may not open " + portName + ". Find its group (stat -c %G " + portName +
           "), join it (sudo usermod -aG GROUP $USER) and log in again.";
  }
  const group* owner = getgrgid(info.st_gid);
  const std::string groupName = owner != nullptr && owner->gr_name != nullptr ? owner->gr_name : "";
  const bool groupMayUse = (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;
  if (groupMayUse && info.st_gid != 0 && !groupName.empty()) {
    return "Your user may not open " + portName + ", which belongs to the group '" + groupName +
           "'. Join it (sudo usermod -aG " + groupName + " $USER) and log in again.";
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return "Only its owner may open " + portName + " (mode " + mode +
         "). Give the device to a group such as dialout (a udev rule), join that group and log in "
         "again.";
}

}  // namespace

std::vector<std::string> PortErrorReason(const std::string& portName, int errorNumber,
                                         const std::string& deviceReason) {
  if (!deviceReason.empty()) return {deviceReason};
  if (errorNumber == 0) return {};
  std::vector<std::string> lines{std::string(std::strerror(errorNumber)) + "."};
  switch (errorNumber) {
    case EACCES:
    case EPERM:
      lines.push_back(PermissionRemedy(portName));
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
    text += (i > 0 ? ", " : "") + DescribeSerialPort(ports[i]);
  }
  return text + ".";
}
