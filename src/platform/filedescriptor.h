#pragma once

#include <cstddef>
#include <cstdint>

// Descriptors of the C library (the ones fileopen.h, tempfile.h and appendfile.h give),
// read, written and closed the same way on every system.

// The standard streams' descriptors.
inline constexpr int StandardInput = 0;
inline constexpr int StandardOutput = 1;
inline constexpr int StandardError = 2;

// Reads up to count bytes, again after a signal: the count read, 0 at the end of the
// file, -1 with errno set on an error.
std::int64_t ReadSome(int fd, void* buffer, std::size_t count);

// Writes every byte, again after a signal and after a partial write. False with errno
// set; ENOSPC when the system takes nothing and gives no reason.
bool WriteAll(int fd, const void* data, std::size_t count);

// Closes the descriptor; false with errno set when the close reports an error (a late
// write error of a network file system shows here).
bool CloseDescriptor(int fd);

// Closes the descriptor when the scope ends, whatever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  int Get() const { return fd_; }
  // Closes now and tells whether the close succeeded (a late write error shows here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return CloseDescriptor(fd);
  }

 private:
  int fd_;
};
