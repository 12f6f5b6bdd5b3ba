// RFC 2217 network ports on Windows: not carried yet (the connection code speaks POSIX
// sockets). Open refuses with the reason, so that a config.cfg naming such a port gets
// a plain message instead of a silent failure.
#include <cerrno>

#include "serial/linetiming.h"
#include "serial/rfc2217device.h"

Rfc2217Device::Rfc2217Device() : Rfc2217Device(Timing{}) {}

Rfc2217Device::Rfc2217Device(Timing timing) : timing_(timing) {}

Rfc2217Device::~Rfc2217Device() = default;

bool Rfc2217Device::Open(const std::string& name, std::int32_t baud) {
  static_cast<void>(baud);
  return Fail(ENOSYS, "The Windows build of Tarvelin cannot use network ports yet (" + name +
                          "); use a COM port, or tarvelin on Linux.");
}

void Rfc2217Device::Close() {}

bool Rfc2217Device::SetParity(Parity parity) {
  static_cast<void>(parity);
  return Fail(EBADF, "");
}

bool Rfc2217Device::Write(const std::uint8_t* data, std::size_t count) {
  static_cast<void>(data);
  static_cast<void>(count);
  return Fail(EBADF, "");
}

ReadResult Rfc2217Device::Read(std::uint8_t* buffer, std::size_t max,
                               std::chrono::microseconds timeout) {
  static_cast<void>(buffer);
  static_cast<void>(max);
  static_cast<void>(timeout);
  Fail(EBADF, "");
  return {ReadStatus::Failed, 0};
}

void Rfc2217Device::Interrupt() {}

std::chrono::microseconds Rfc2217Device::CharacterTime() const { return CharacterTimeAt(baud_); }

std::chrono::microseconds Rfc2217Device::ChunkGap() const { return CharacterTime() * 3; }

std::string Rfc2217Device::LastError() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return reason_;
}

bool Rfc2217Device::Fail(int error, const std::string& reason) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (!reason.empty()) reason_ = reason;
  errno_ = error;
  return false;
}
