/*
 * Shortens the wait for received bytes in two independent ways, the tty's serial flag and the
 * adapter's timer file in sysfs; either may fail without stopping the other. RequestLowLatency
 * records in FoundLatency only what it changed, and RestoreLatency undoes just that.
 */
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "serial/lowlatency.h"

namespace {

std::string TimerPathOf(const std::string& name) {
  const std::string::size_type slash = name.rfind('/');
  const std::string tty = slash == std::string::npos ? name : name.substr(slash + 1);
  return "/sys/bus/usb-serial/devices/" + tty + "/latency_timer";
}

// A file that is missing or unreadable gives an empty string, which the caller takes as no timer.
std::string ReadValue(const std::string& path) {
  std::ifstream in(path);
  std::string value;
  in >> value;
  return value;
}

bool WriteValue(const std::string& path, const std::string& value) {
  if (::access(path.c_str(), W_OK) != 0) return false;
  std::ofstream out(path);
  out << value << '\n';
  // Flushing sends the value to the driver now, so that a refusal shows in the stream's state.
  out.flush();
  return static_cast<bool>(out);
}

bool SetLowLatencyFlag(int fd, FoundLatency& found) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) < 0) return false;
  // A flag that was already set counts as success but is not recorded, so RestoreLatency leaves it
  // on.
  if ((serial.flags & ASYNC_LOW_LATENCY) != 0) return true;
  const int before = serial.flags;
  serial.flags |= ASYNC_LOW_LATENCY;
  if (::ioctl(fd, TIOCSSERIAL, &serial) < 0) return false;
  found.SerialFlags = before;
  return true;
}

}  // namespace

FoundLatency RequestLowLatency(int fd, const std::string& name, std::string& note) {
  FoundLatency found;
  note.clear();
  if (SetLowLatencyFlag(fd, found)) note = "low latency on";
  const std::string path = TimerPathOf(name);
  const std::string before = ReadValue(path);
  if (!before.empty() && before != "1" && WriteValue(path, "1")) {
    found.TimerPath = path;
    found.TimerValue = before;
    note += std::string(note.empty() ? "" : "; ") + "latency timer " + before + " ms -> 1 ms";
  }
  return found;
}

void RestoreLatency(int fd, const FoundLatency& found) {
  if (found.SerialFlags) {
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
      serial.flags = *found.SerialFlags;
      ::ioctl(fd, TIOCSSERIAL, &serial);
    }
  }
  if (!found.TimerPath.empty()) WriteValue(found.TimerPath, found.TimerValue);
}
