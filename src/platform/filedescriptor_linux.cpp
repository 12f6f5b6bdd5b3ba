/*
 * Wraps the POSIX calls so that callers of the read and write loops see neither EINTR nor a
 * partial write.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/filedescriptor.h"

std::int64_t ReadSome(int fd, void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool WriteAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = ::write(fd, bytes + done, count - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;  // nothing taken and no reason given: no room
      return false;
    }
    // After a partial write the rest follows: with 4 of 10 bytes taken, the next call offers 6
    // from offset 4.
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Not repeated on EINTR: Linux has already released the number, and another thread may have been
// given it.
bool CloseDescriptor(int fd) { return ::close(fd) == 0; }
