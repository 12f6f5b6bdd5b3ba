/*
 * Guards a port with a lock file that names its owner's process. Acquire derives the path and lets
 * TryCreate make the file; if one exists already, Inspect reads its owner and judges it held or
 * stale, and a stale file is unlinked before the next attempt. held_ is set only when this object
 * created the file, and Release depends on that.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "serial/uucplock.h"

namespace {

// A lock file being written by its creator is empty for a moment; only an unreadable
// lock older than this counts as stale.
constexpr auto Unfinished = std::chrono::seconds(5);
constexpr int Attempts = 3;
// The largest int, 2147483647, has ten digits, so the text is 11 bytes for any pid.
constexpr std::size_t LockLength = 11;  // "%10d\n"

std::string DeviceName(const std::string& devicePath) {
  std::error_code code;
  const std::filesystem::path device = std::filesystem::canonical(devicePath, code);
  return (code ? std::filesystem::path(devicePath) : device).filename().string();
}

// The process id of a lock: ASCII (any width, blanks around it) or, from older
// programs, a binary int of 4 bytes.
std::optional<int> LockOwner(const std::string& text) {
  // strtol, not sscanf's %d: a number beyond an int must not wrap to a living pid.
  const char* const start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long ascii = std::strtol(start, &end, 10);
  const bool digits = end != start && errno == 0 && ascii > 0 && ascii <= INT_MAX;
  while (digits && *end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (digits && *end == '\0') return static_cast<int>(ascii);
  // Tried only after the ASCII reading fails: the four characters "1234" mean process 1234, not a
  // binary number.
  if (text.size() == sizeof(std::int32_t)) {
    std::int32_t binary = 0;
    std::memcpy(&binary, text.data(), sizeof binary);
    if (binary > 0) return binary;
  }
  return std::nullopt;
}

// Signal 0 delivers nothing and only checks that the process exists; EPERM means it does, under
// another user. LockOwner yields only positive pids, as kill takes zero and negative ones for
// process groups.
bool Alive(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string ReadSmallFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string text(64, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

bool Recent(const std::string& path) {
  std::error_code code;
  const auto written = std::filesystem::last_write_time(path, code);
  // If the time cannot be read, say because the file has just vanished, the lock counts as stale
  // and Acquire tries again.
  return !code && std::filesystem::file_time_type::clock::now() - written < Unfinished;
}

}  // namespace

std::string ProcessName(int pid) {
  std::string name = ReadSmallFile("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
  return name;
}

bool UucpLock::Acquire(const std::string& devicePath) {
  Release();
  reason_.clear();
  const std::string path = directory_ + "/LCK.." + DeviceName(devicePath);
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    switch (TryCreate(path)) {
      case Outcome::Taken:
        held_ = path;
        return true;
      case Outcome::NoLocking:
        // held_ stays empty, so Release has no file to remove.
        return true;
      case Outcome::Held:
        errno = EBUSY;
        return false;
      case Outcome::Stale:
        ::unlink(path.c_str());
        break;
    }
  }
  reason_ = "The lock file " + path + " keeps coming back; remove it if no program uses the port.";
  errno = EBUSY;
  return false;
}

UucpLock::Outcome UucpLock::TryCreate(const std::string& path) {
  // O_EXCL makes the check and the creation one step, so two programs cannot both create the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? Inspect(path) : Outcome::NoLocking;
  char text[LockLength + 1];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  const bool written = ::write(fd, text, LockLength) == static_cast<ssize_t>(LockLength);
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return Outcome::NoLocking;
  }
  return Outcome::Taken;
}

UucpLock::Outcome UucpLock::Inspect(const std::string& path) {
  const std::optional<int> owner = LockOwner(ReadSmallFile(path));
  if (!owner) {
    if (!Recent(path)) return Outcome::Stale;
    reason_ = "Another program is taking the lock file " + path + "; try again.";
    return Outcome::Held;
  }
  // A lock naming this very process counts as held too, since its pid is alive.
  if (!Alive(*owner)) return Outcome::Stale;
  const std::string name = ProcessName(*owner);
  reason_ = "Process " + std::to_string(*owner) + (name.empty() ? "" : " (" + name + ")") +
            " holds the lock file " + path + "; close that program and try again.";
  return Outcome::Held;
}

void UucpLock::Release() {
  if (held_.empty()) return;
  // Only our own lock goes: someone may have removed it as stale and taken it since.
  if (LockOwner(ReadSmallFile(held_)) == static_cast<int>(::getpid())) ::unlink(held_.c_str());
  // Cleared even if the file was no longer ours, so a second Release does nothing.
  held_.clear();
}
