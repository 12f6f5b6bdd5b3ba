/*
 * Strips the host's own bytes from what an echoing adapter gives back. Write queues its bytes in
 * expected_, and Read passes what arrives through TakeEchoes, which compares it with the front of
 * that queue and hands on only the surplus. The first mismatch fills reason_, which makes Read,
 * Write and SetParity fail until Forget empties it. The mutex guards both fields but is not held
 * during the inner Read or Write, so a sender can queue bytes while a reader waits.
 */
#include "serial/echoline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

std::string Hex(std::uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

}  // namespace

EchoLine::EchoLine(std::unique_ptr<SerialDevice> line) : ForwardingDevice(std::move(line)) {}

std::unique_ptr<SerialDevice> TakingEchoes(std::unique_ptr<SerialDevice> line) {
  return std::make_unique<EchoLine>(std::move(line));
}

bool EchoLine::Open(const std::string& name, std::int32_t baud) {
  // An open line refuses; the echoes it waits for stay expected.
  if (Inner().IsOpen()) return Inner().Open(name, baud);
  Forget();
  return Inner().Open(name, baud);
}

void EchoLine::Close() {
  Inner().Close();
  Forget();
}

void EchoLine::Forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  expected_.clear();
  reason_.clear();
}

bool EchoLine::SetParity(Parity parity) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reason_.empty()) return false;
  }
  return Inner().SetParity(parity);
}

bool EchoLine::Write(const std::uint8_t* data, std::size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reason_.empty()) return false;
    expected_.insert(expected_.end(), data, data + count);
  }
  return Inner().Write(data, count);
}

ReadResult EchoLine::Read(std::uint8_t* buffer, std::size_t max,
                          std::chrono::microseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // A negative time-out waits without end; the deadline is then never looked at.
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? Clock::duration::zero() : timeout);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!reason_.empty()) return {ReadStatus::Failed, 0};
    }
    std::chrono::microseconds left = timeout;
    if (!forever) {
      // A read that brought only echoes must not restart the time-out, so each pass waits for what
      // remains. It is held at zero, since a negative value would mean waiting forever.
      left =
          std::max(std::chrono::microseconds(0),
                   std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()));
    }
    const ReadResult result = Inner().Read(buffer, max, left);
    if (result.Status != ReadStatus::Data) return result;
    const std::optional<std::size_t> rest = TakeEchoes(buffer, result.Count);
    if (!rest) return {ReadStatus::Failed, 0};
    if (*rest > 0) return {ReadStatus::Data, *rest};
    if (!forever && Clock::now() >= deadline) return {ReadStatus::Timeout, 0};
  }
}

std::optional<std::size_t> EchoLine::TakeEchoes(std::uint8_t* buffer, std::size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t taken = 0;
  // With 01 02 expected and 01 02 7F read, two bytes are taken, 7F moves to the front and 1 is
  // returned. If only 01 arrives, 0 is returned and 02 stays expected for the next read.
  while (taken < count && !expected_.empty()) {
    if (buffer[taken] != expected_.front()) {
      reason_ = "The line gave back " + Hex(buffer[taken]) + " for the byte " +
                Hex(expected_.front()) +
                " sent: another node sent at the same time (a collision on the bus), or the "
                "adapter does not give back what it sends (then leave Echo off).";
      return std::nullopt;
    }
    expected_.pop_front();
    ++taken;
  }
  std::memmove(buffer, buffer + taken, count - taken);
  return count - taken;
}

int EchoLine::LastErrno() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A mismatch is no failed system call and has no errno of its own, so EIO stands for it.
  return reason_.empty() ? Inner().LastErrno() : EIO;
}

std::string EchoLine::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reason_.empty() ? Inner().LastError() : reason_;
}
