/*
 * Asks the kernel for a file's inode data, by descriptor or by path.
 */
#include <sys/stat.h>

#include "platform/filestatus.h"

bool StatusOf(int fd, FileStatus& status) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  status.Regular = S_ISREG(info.st_mode);
  status.Size = static_cast<std::uintmax_t>(info.st_size);
  return true;
}

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named {};
  struct stat open {};
  // An inode number is unique only within its file system, so the device must match too.
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}
