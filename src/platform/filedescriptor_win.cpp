#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/filedescriptor.h"

namespace {

// The C library's calls take an unsigned int count.
constexpr std::size_t LargestPiece = 1u << 24;

}  // namespace

std::int64_t ReadSome(int fd, void* buffer, std::size_t count) {
  return ::_read(fd, buffer, static_cast<unsigned>(std::min(count, LargestPiece)));
}

bool WriteAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const auto piece = static_cast<unsigned>(std::min(count - done, LargestPiece));
    const int written = ::_write(fd, bytes + done, piece);
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;  // nothing taken and no reason given: no room
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool CloseDescriptor(int fd) { return ::_close(fd) == 0; }
