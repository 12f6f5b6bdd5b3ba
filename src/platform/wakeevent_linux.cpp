/*
 * Turns signals into a readable descriptor by means of an eventfd counter: Signal adds one, and a
 * single Consume reads it back to zero, however many signals came before.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/wakeevent.h"

bool WakeEvent::Open() {
  Close();
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

void WakeEvent::Close() {
  if (handle_ == Closed) return;
  ::close(Fd());
  handle_ = Closed;
}

void WakeEvent::Signal() {
  if (handle_ == Closed) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = ::write(Fd(), &one, sizeof one);
}

void WakeEvent::Consume() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(Fd(), &count, sizeof count);
}
