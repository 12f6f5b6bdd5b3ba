#pragma once

#include <string>

// An exclusive lock on a state directory, held for one load or save of the memory
// state files in it, so that programs sharing the directory take turns: an advisory
// flock on the file "state.lock" there (made when missing, never replaced, so every
// program locks the same file). Waits while another holds it. Released on destruction.
class StateLock {
 public:
  explicit StateLock(const std::string& directory);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  // False when the lock file could not be opened or locked; Error() tells why.
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};
