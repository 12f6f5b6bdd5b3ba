/*
 * The constructor stores the descriptor in fd_ only after both the open and the lock succeed, so
 * after a failure fd_ stays -1 and the destructor closes nothing.
 */
#include "sim/statelock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/filedescriptor.h"
#include "platform/filelock.h"
#include "platform/fileopen.h"

StateLock::StateLock(const std::string& directory) {
  const std::string path = (std::filesystem::path(directory) / "state.lock").string();
  const int fd = OpenOrCreate(path);
  if (fd < 0) {
    error_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  if (!LockExclusive(fd)) {
    // Built before the close, which could change errno.
    error_ = "cannot lock " + path + ": " + std::strerror(errno);
    CloseDescriptor(fd);
    return;
  }
  fd_ = fd;
}

StateLock::~StateLock() {
  if (fd_ >= 0) CloseDescriptor(fd_);  // closing the only descriptor releases the lock
}
