/*
 * Blocks in flock until the lock is held, waiting again after a signal.
 */
#include <sys/file.h>

#include <cerrno>

#include "platform/filelock.h"

bool LockExclusive(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}
