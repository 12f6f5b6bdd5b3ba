#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

// The kernel's numbers of the pseudo-terminal slaves (/dev/pts/N): majors 136 to 143.
constexpr unsigned FirstSlaveMajor = 136;
constexpr unsigned SlaveMajors = 8;
constexpr unsigned MinorsPerMajor = 256;

// N of /dev/pts/N for a pseudo-terminal slave; none for any other device.
std::optional<unsigned> SlaveIndex(dev_t device) {
  const unsigned major = ::major(device);
  if (major < FirstSlaveMajor || major >= FirstSlaveMajor + SlaveMajors) return std::nullopt;
  return (major - FirstSlaveMajor) * MinorsPerMajor + ::minor(device);
}

// The pseudo-terminal index a descriptor's fdinfo names ("tty-index:" is there for a
// master opened through /dev/ptmx).
std::optional<unsigned> MasterIndex(const std::filesystem::path& fdinfo) {
  std::ifstream info(fdinfo);
  std::string key;
  while (info >> key) {
    if (key == "tty-index:") {
      unsigned index = 0;
      if (info >> index) return index;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

struct Holding {
  bool Device = false;  // the device itself is open
  bool Master = false;  // the master of the pseudo-terminal the device is the slave of
};

// What of the device one process holds (stat follows each descriptor's link to the
// device node without opening anything).
Holding HeldBy(const std::filesystem::path& process, dev_t device) {
  const std::optional<unsigned> slave = SlaveIndex(device);
  Holding held;
  std::error_code code;
  for (const auto& fd : std::filesystem::directory_iterator(process / "fd", code)) {
    struct stat info {};
    if (::stat(fd.path().c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) continue;
    if (info.st_rdev == device) held.Device = true;
    if (slave && MasterIndex(process / "fdinfo" / fd.path().filename()) == slave)
      held.Master = true;
  }
  return held;
}

// A process that has the device open is a competing user, unless it holds the master
// of the pseudo-terminal whose slave the device is: then it is the far end of the line
// (socat's null modem, a device emulator), which keeps the slave open for itself.
bool CompetesFor(const std::filesystem::path& process, dev_t device) {
  const Holding held = HeldBy(process, device);
  return held.Device && !held.Master;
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
    if (!IsProcessFolder(entry, pid) || pid == self || !CompetesFor(entry.path(), own.st_rdev))
      continue;
    const std::string name = ProcessName(pid);
    return "Process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")") + " has " +
           portName + " open; close that program and try again.";
  }
  return {};
}
