/*
 * Explains a failed port in one or two lines: the system's text for the error number, then a
 * remedy for the errors that have one. For a refused permission it looks up the group of the
 * device node to give the exact command.
 */
#include "cli/porterrorreason.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// The group that owns the device node, e.g. "dialout"; empty when unknown.
std::string OwningGroup(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to the port yields the group of the device itself.
  if (stat(path.c_str(), &info) != 0) return "";
  const group* owner = getgrgid(info.st_gid);
  // A group id without an entry gives null. The name is copied at once because a later getgrgid
  // call may overwrite it.
  return owner != nullptr && owner->gr_name != nullptr ? owner->gr_name : "";
}

std::string PermissionRemedy(const std::string& portName) {
  const std::string group = OwningGroup(portName);
  if (group.empty()) {
    return "Your user may not open " + portName +
           ". Find the group that owns it (stat -c %G " + portName +
           "), add yourself to it (sudo usermod -aG GROUP $USER) and log in again.";
  }
  return "Your user may not open " + portName + ", which belongs to the group '" + group +
         "'. Add yourself to it (sudo usermod -aG " + group + " $USER) and log in again.";
}

}  // namespace

std::vector<std::string> PortErrorReason(const std::string& portName, int errorNumber) {
  // strerror(0) would describe a success.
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
      break;
    default:
      break;
  }
  return lines;
}
