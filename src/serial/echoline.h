#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "serial/forwardingdevice.h"

// A line whose adapter gives back every byte the host sends: each sent byte is taken
// back off the line before anything else is read, so the receivers see only what the
// devices send. An echo that differs from the byte sent means that another node sent at
// the same time (a collision), or an adapter that does not echo: the read fails, and so
// does every call after it until Close, with the reason in LastError.
class EchoLine : public ForwardingDevice {
 public:
  explicit EchoLine(std::unique_ptr<SerialDevice> line);

  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool SetParity(Parity parity) override;
  // The bytes are expected back before they are written, so a fast echo cannot come
  // before it is looked for.
  bool Write(const std::uint8_t* data, std::size_t count) override;
  // What is left after the echoes: Data only when something is; otherwise it goes on
  // waiting until the time-out.
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  int LastErrno() const override;
  std::string LastError() const override;

  // The line underneath (tests look at it).
  SerialDevice& Line() { return Inner(); }

 private:
  // Takes the echoes off the front of the count bytes read; the rest moves to the
  // front. Returns the bytes left, or nothing on a mismatch.
  std::optional<std::size_t> TakeEchoes(std::uint8_t* buffer, std::size_t count);
  // A closed line waits for no echo and has failed in nothing.
  void Forget();

  mutable std::mutex mutex_;
  std::deque<std::uint8_t> expected_;
  std::string reason_;
};
