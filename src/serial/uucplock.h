#pragma once

#include <string>
#include <utility>

// A UUCP lock file for a serial port, as minicom, Qt Serial Port and the uucp tools keep
// them: <directory>/LCK..<device name>, holding the owner's process id in ASCII, ten
// characters wide and a newline. A lock whose process is gone is stale and removed.
class UucpLock {
 public:
  static constexpr const char* DefaultDirectory = "/var/lock";

  explicit UucpLock(std::string directory = DefaultDirectory) : directory_(std::move(directory)) {}
  ~UucpLock() { Release(); }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // Takes the lock for the port at devicePath (named by the device it leads to, so that
  // /dev/serial/by-id links and /dev/ttyUSB0 share one lock). True when taken, and also
  // when the directory takes no files (no lock folder, read-only, not ours to write):
  // then the port goes unlocked, as other programs do. False with errno EBUSY and
  // Reason() set when a living process holds the lock.
  bool Acquire(const std::string& devicePath);
  // Removes the lock file if it is still ours.
  void Release();
  // Why Acquire refused, e.g. "Process 812 (minicom) holds the lock file
  // /var/lock/LCK..ttyUSB0; close that program and try again."
  const std::string& Reason() const { return reason_; }
  // The lock file's path while held; empty otherwise.
  const std::string& Path() const { return held_; }

 private:
  enum class Outcome { Taken, Held, Stale, NoLocking };
  Outcome TryCreate(const std::string& path);
  Outcome Inspect(const std::string& path);

  std::string directory_;
  std::string held_;
  std::string reason_;
};

// The name of a process for messages: its command name, or empty when unknown.
std::string ProcessName(int pid);
