#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/pollwait.h"
#include "serial/linetiming.h"
#include "serial/portusers.h"
#include "serial/termiosdevice.h"

namespace {

constexpr std::chrono::microseconds ShortestGap{1000};

bool HungUp(short events) { return (events & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

}  // namespace

TermiosDevice::~TermiosDevice() { Close(); }

bool TermiosDevice::Open(const std::string& name, std::int32_t baud) {
  // The line in use stays as it is: its reader and sender may be at work on it.
  if (fd_ >= 0) {
    errno_ = EBUSY;
    reason_ = "The port " + name_ + " is already open.";
    return false;
  }
  errno_ = 0;
  reason_.clear();
  if (baud <= 0) {
    errno_ = EINVAL;
    return false;
  }
  if (!lock_.Acquire(name)) {
    reason_ = lock_.Reason();
    errno = EBUSY;
    return Fail();
  }
  const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail();
  fd_ = fd;
  // Before the claim: a port that another program has open is left as it is.
  reason_ = OtherProcessUsing(fd, name);
  if (!reason_.empty()) {
    errno = EBUSY;
    return Fail();
  }
  if (!Claim(fd) || !KeepFoundLine(fd) || !Configure(fd, name, baud) || !ClearModemLines(fd) ||
      !DiscardInput(fd)) {
    return Fail();
  }
  if (!wake_.Open()) return Fail();
  baud_ = baud;
  name_ = name;
  return true;
}

// Claims the tty before anything changes its settings, so that a port another
// program uses is left as it is. The flock decides: it ends with its holder, whereas
// an exclusive flag stays on the tty after a killed program (and a program that set
// only the flag, still running, was found by the check for other users before).
bool TermiosDevice::Claim(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) < 0) {
    errno = EBUSY;
    return false;
  }
  return MakeExclusive(fd);
}

bool TermiosDevice::KeepFoundLine(int fd) {
  FoundLine line;
  if (!ReadLine(fd, line)) return false;
  found_ = line;
  return true;
}

// Puts back what the program found, once what it wrote has left: a terminal given as
// the port (--port /dev/tty) must come back cooked, echoing, at its speed.
void TermiosDevice::LetGo() {
  RestoreLatency(fd_, foundLatency_);
  foundLatency_ = {};
  if (foundRs485_) RestoreRs485(fd_, *foundRs485_);
  if (found_) RestoreLine(fd_, *found_);
  foundRs485_.reset();
  found_.reset();
}

bool TermiosDevice::Configure(int fd, const std::string& name, std::int32_t baud) {
  if (ConfigureRawLine(fd, baud)) return true;
  if (errno == EINVAL)
    reason_ = "Baud rate " + std::to_string(baud) + " is not supported by " + name;
  return false;
}

// Keeps the errno of the failed call across the clean-up.
bool TermiosDevice::Fail() {
  const int reason = errno;
  if (fd_ >= 0) {
    // Only a tty we claimed is released: the flag belongs to whoever set it.
    bool claimed = false;
    if (reason != EBUSY && IsExclusive(fd_, claimed) && claimed) ReleaseExclusive(fd_);
    LetGo();
    ::close(fd_);
    fd_ = -1;
  }
  wake_.Close();
  lock_.Release();
  errno_ = reason;
  return false;
}

void TermiosDevice::Close() {
  if (fd_ >= 0) {
    LetGo();
    ReleaseExclusive(fd_);
    ::close(fd_);
    fd_ = -1;
  }
  lock_.Release();
  wake_.Close();
}

std::string TermiosDevice::RequestLowLatency() {
  if (fd_ < 0) return {};
  std::string note;
  foundLatency_ = ::RequestLowLatency(fd_, name_, note);
  return note;
}

bool TermiosDevice::SetParity(Parity parity) {
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  // No discard of the transmit queue after the switch: once drained it holds nothing,
  // and on a pseudo-terminal the discard reaches the far side's unread input and
  // destroys bytes already sent (an address byte the device has not yet read).
  if (!DrainOutput(fd_) || !SetSendParity(fd_, parity)) {
    errno_ = errno;
    return false;
  }
  return true;
}

bool TermiosDevice::Drain() {
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  if (DrainOutput(fd_)) return true;
  errno_ = errno;
  return false;
}

bool TermiosDevice::Write(const std::uint8_t* data, std::size_t count) {
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = ::write(fd_, data + done, count - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) {
      errno_ = errno;
      return false;
    }
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_.Fd(), POLLIN, 0}};
    if (PollFor(fds, 2, std::chrono::microseconds(-1)) < 0) {
      errno_ = errno;
      return false;
    }
    // An Interrupt is left for the reader to consume: it means shutdown.
    if ((fds[1].revents & POLLIN) != 0) return false;
    if (HungUp(fds[0].revents)) {
      errno_ = EIO;
      return false;
    }
  }
  return true;
}

ReadResult TermiosDevice::Read(std::uint8_t* buffer, std::size_t max,
                               std::chrono::microseconds timeout) {
  if (fd_ < 0) {
    errno_ = EBADF;
    return {ReadStatus::Failed, 0};
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
  const int ready = PollFor(fds, 2, timeout);
  if (ready < 0) {
    errno_ = errno;
    return {ReadStatus::Failed, 0};
  }
  if ((fds[1].revents & POLLIN) != 0) {
    wake_.Consume();
    return {ReadStatus::Interrupted, 0};
  }
  if (ready == 0) return {ReadStatus::Timeout, 0};
  if ((fds[0].revents & POLLIN) != 0) {
    const ssize_t got = ::read(fd_, buffer, max);
    if (got > 0) return {ReadStatus::Data, static_cast<std::size_t>(got)};
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return {ReadStatus::Timeout, 0};
    errno_ = got < 0 ? errno : EIO;
    return {ReadStatus::Failed, 0};
  }
  errno_ = EIO;
  return {ReadStatus::Failed, 0};
}

bool TermiosDevice::EnableRs485(const Rs485Mode& mode) {
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  if (!foundRs485_) foundRs485_ = ReadRs485(fd_);
  if (!EnableRs485Mode(fd_, mode)) {
    errno_ = errno;
    return false;
  }
  return true;
}

void TermiosDevice::Interrupt() { wake_.Signal(); }

std::chrono::microseconds TermiosDevice::CharacterTime() const { return CharacterTimeAt(baud_); }

std::chrono::microseconds TermiosDevice::ChunkGap() const { return ChunkGapAt(baud_, ShortestGap); }
