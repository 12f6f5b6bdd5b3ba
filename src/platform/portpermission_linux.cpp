#include <grp.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/portpermission.h"

// The remedy for a device node the user may not open. The usual case is a port whose
// group (dialout on Debian) may read and write it: joining that group is the remedy.
std::string PortPermissionRemedy(const std::string& portName) {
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
