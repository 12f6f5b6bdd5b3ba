/*
 * Opens files close-on-exec in the open call itself, which leaves no gap for a fork in another
 * thread.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/fileopen.h"

int OpenForReading(const std::string& path) {
  // O_NONBLOCK stays on the descriptor: reading an empty pipe that has a writer fails with EAGAIN.
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int OpenPipeForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int OpenOrCreate(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}
