#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/filelock.h"

bool LockExclusive(int fd) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  // The whole file, however long it grows; the lock ends with the handle.
  OVERLAPPED from{};
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from)) return true;
  errno = EIO;
  return false;
}
