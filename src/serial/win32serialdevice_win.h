#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "serial/serialdevice.h"

// The real serial port on Windows: COMn opened through \\.\COMn (so that COM10 and above
// work) for overlapped I/O, exclusively (a port another program has open is refused with
// the system's reason), 8 data bits, 1 stop bit, no flow control, DTR and RTS off, any
// baud rate the driver takes. The ninth bit is the DCB's parity, switched between
// MARKPARITY and SPACEPARITY; input parity checking is off, so received bytes come
// through whatever their parity bit. Close puts back the DCB and the time-outs the port
// had when it was opened.
//
// Read and Write are overlapped and wait on their own event and on a wake-up event that
// Interrupt signals, so neither spins and both can be woken for shutdown. A failing read
// or write (an unplugged adapter) reports Failed at once.
class Win32SerialDevice : public SerialDevice {
 public:
  Win32SerialDevice();
  ~Win32SerialDevice() override;
  Win32SerialDevice(const Win32SerialDevice&) = delete;
  Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool IsOpen() const override { return port_ != INVALID_HANDLE_VALUE; }
  // Drain, then the new parity in the DCB.
  bool SetParity(Parity parity) override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  // FlushFileBuffers: returns once the driver has sent what was written.
  bool Drain() override;
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  std::chrono::microseconds CharacterTime() const override;
  // Three character times, at least 1 ms (USB adapters deliver in 1 ms frames).
  std::chrono::microseconds ChunkGap() const override;
  // An errno value close to the Windows error (EBUSY for a port another program holds,
  // ENOENT for a port that does not exist, EIO otherwise).
  int LastErrno() const override { return errno_; }
  // The system's text for the last failure (FormatMessage), with the usual remedy.
  std::string LastError() const override;
  // Windows has no kernel RS-485 mode: refused with the reason.
  bool EnableRs485(const Rs485Mode& mode) override;

 private:
  bool Configure(const std::string& name, std::int32_t baud);
  bool Fail(DWORD code, const std::string& remedy = {});
  // Waits for an overlapped call on its event or on the wake-up event, at most timeout
  // (negative: without limit); cancels it when it has not ended by then. The bytes it
  // moved come back in done; false when it failed.
  enum class Waited { Done, Woken, TimedOut, Failed };
  Waited Finish(OVERLAPPED& call, DWORD& done, std::chrono::microseconds timeout);
  // The wait for a first byte where a read with nothing to read ends at once.
  Waited WaitForInput(std::chrono::microseconds timeout);

  HANDLE port_ = INVALID_HANDLE_VALUE;
  HANDLE wake_ = nullptr;  // manual reset: set by Interrupt, taken by the Read it wakes
  HANDLE readDone_ = nullptr;
  HANDLE writeDone_ = nullptr;
  HANDLE eventDone_ = nullptr;
  std::optional<DCB> found_;
  std::optional<COMMTIMEOUTS> foundTimeouts_;
  DCB line_{};  // as set; the sender's thread changes only its parity
  std::int32_t baud_ = 0;

  mutable std::mutex errorMutex_;  // the reader and the sender both fail calls
  std::string error_;
  std::atomic<int> errno_{0};
};
