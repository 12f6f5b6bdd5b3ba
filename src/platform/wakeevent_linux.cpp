#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/wakeevent.h"

bool WakeEvent::Open() {
  Close();
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd_ >= 0;
}

void WakeEvent::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void WakeEvent::Signal() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = ::write(fd_, &one, sizeof one);
}

void WakeEvent::Consume() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(fd_, &count, sizeof count);
}
