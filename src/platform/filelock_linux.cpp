#include "platform/filelock.h"

#include <sys/file.h>

#include <cerrno>

bool LockExclusive(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}
