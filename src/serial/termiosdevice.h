#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/wakeevent.h"
#include "serial/kerneltermios.h"
#include "serial/lowlatency.h"
#include "serial/serialdevice.h"
#include "serial/uucplock.h"

// The real serial port: a tty opened read/write, exclusively (a UUCP lock file, TIOCEXCL
// and flock; a port another program holds, or has open at all, fails with EBUSY and says
// which program; the flock decides, so an exclusive flag left behind by a killed
// program does not count), raw 8 data bits, 1 stop bit, no flow
// control, DTR and RTS cleared, any baud rate. Sending parity: none at open, then MARK
// or SPACE through CMSPAR. Input parity checking is off, so received bytes come
// through unchanged whatever their parity bit. Close puts back the line settings and the
// RS-485 mode the port had when it was opened.
//
// Read and Write wait in poll() on the tty and on an eventfd that Interrupt signals,
// so neither spins and both can be woken for shutdown.
class TermiosDevice : public SerialDevice {
 public:
  // Lock files go to lockDirectory (tests give their own).
  explicit TermiosDevice(std::string lockDirectory = UucpLock::DefaultDirectory)
      : lock_(std::move(lockDirectory)) {}
  ~TermiosDevice() override;
  TermiosDevice(const TermiosDevice&) = delete;
  TermiosDevice& operator=(const TermiosDevice&) = delete;

  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  // tcdrain, then the new parity (the queue is empty then: nothing to discard).
  bool SetParity(Parity parity) override;
  // Loops until every byte is in the kernel's queue; false on an error, a hang-up or
  // an Interrupt.
  bool Write(const std::uint8_t* data, std::size_t count) override;
  // tcdrain. A pseudo-terminal counts a byte as gone once the master can read it.
  bool Drain() override;
  // Data, Timeout, Interrupted (consumes the Interrupt), or Failed on hang-up or error.
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  std::chrono::microseconds CharacterTime() const override;
  // Three character times, at least 1 ms (USB adapters deliver in 1 ms frames).
  std::chrono::microseconds ChunkGap() const override;
  int LastErrno() const override { return errno_; }
  // Why an Open failed beyond LastErrno: the program that has the port, or the baud rate
  // the port refused ("Baud rate 250000 is not supported by /dev/ttyUSB0").
  std::string LastError() const override { return reason_; }
  // TIOCSRS485; false with LastErrno (ENOTTY on a port without the mode), nothing changed.
  bool EnableRs485(const Rs485Mode& mode) override;
  // ASYNC_LOW_LATENCY and a writable sysfs latency_timer set to 1.
  std::string RequestLowLatency() override;

 private:
  bool Claim(int fd);
  bool KeepFoundLine(int fd);
  bool Configure(int fd, const std::string& name, std::int32_t baud);
  bool Fail();
  void LetGo();

  UucpLock lock_;
  std::string reason_;  // set by Open only, before the port is shared with other threads

  int fd_ = -1;
  WakeEvent wake_;
  std::optional<FoundLine> found_;
  std::optional<FoundRs485> foundRs485_;  // only once this program changed the mode
  FoundLatency foundLatency_;
  std::string name_;
  std::int32_t baud_ = 0;
  std::atomic<int> errno_{0};  // the reader and the sender both fail calls
};
