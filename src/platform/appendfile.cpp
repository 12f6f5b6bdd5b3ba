/*
 * Appends one text to a log per call: opens it, writes everything and closes it, so no descriptor
 * outlives the call.
 */
#include "platform/appendfile.h"

#include <cerrno>
#include <cstring>

#include "platform/filedescriptor.h"

bool AppendToLog(const std::string& path, const std::string& text, std::string& error) {
  const int fd = OpenAppendFile(path, error);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text.data(), text.size());
  // Saved before the close, which may overwrite errno; after a good write the close's own errno is
  // the one reported.
  const int reason = errno;
  const bool closed = CloseDescriptor(fd);
  if (!written || !closed) {
    error = "Cannot write the log " + path + ": " + std::strerror(written ? errno : reason);
    return false;
  }
  return true;
}
