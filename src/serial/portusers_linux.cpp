#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "serial/portusers.h"
#include "serial/uucplock.h"

namespace {

bool IsProcessFolder(const std::filesystem::directory_entry& entry, int& pid) {
  const std::string name = entry.path().filename().string();
  char* end = nullptr;
  const long value = std::strtol(name.c_str(), &end, 10);
  if (name.empty() || *end != '\0' || value <= 0) return false;
  pid = static_cast<int>(value);
  return true;
}

// True when one of the process's descriptors is the device (stat follows the link to
// the device node without opening anything).
bool HasOpen(const std::filesystem::path& process, dev_t device) {
  std::error_code code;
  for (const auto& fd : std::filesystem::directory_iterator(process / "fd", code)) {
    struct stat info {};
    if (::stat(fd.path().c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device)
      return true;
  }
  return false;
}

}  // namespace

std::string OtherProcessUsing(int fd, const std::string& portName) {
  // Only a terminal: every process has /dev/null open, say.
  struct stat own {};
  if (::isatty(fd) == 0 || ::fstat(fd, &own) != 0 || !S_ISCHR(own.st_mode)) return {};
  const int self = static_cast<int>(::getpid());
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", code)) {
    int pid = 0;
    if (!IsProcessFolder(entry, pid) || pid == self || !HasOpen(entry.path(), own.st_rdev))
      continue;
    const std::string name = ProcessName(pid);
    return "Process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")") + " has " +
           portName + " open; close that program and try again.";
  }
  return {};
}
