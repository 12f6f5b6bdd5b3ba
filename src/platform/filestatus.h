#pragma once

#include <cstdint>
#include <string>

// What an open descriptor is, as far as a reader of whole files cares.
struct FileStatus {
  bool Regular = false;     // a regular file, not a pipe, a device or a folder
  std::uintmax_t Size = 0;  // in bytes; meaningful for a regular file only
};

// The status of the file open on fd; false with errno set when the system does not say.
bool StatusOf(int fd, FileStatus& status);

// Whether path names the file that is open on fd, links followed ("/dev/stdin", or the
// file standard input was redirected from). False when either cannot be looked at.
bool NamesOpenFile(const std::string& path, int fd);
