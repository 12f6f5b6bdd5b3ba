#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serial/lineoptions.h"

enum class Parity { None, Mark, Space };

// What a read came back with.
enum class ReadStatus {
  Data,         // at least one byte was read
  Timeout,      // the line stayed quiet for the whole time-out
  Interrupted,  // Interrupt() was called
  Failed        // hang-up or error (an unplugged adapter); the caller backs off
};

struct ReadResult {
  ReadStatus Status = ReadStatus::Timeout;
  std::size_t Count = 0;
};

// The operating system's side of a serial port: the real termios port or the
// simulated bus. Read comes from the reader thread only, and runs at the same time as
// Write and SetParity, which the writer's slot serialises with each other; Interrupt
// may come from any thread. An implementation guards what these calls share.
//
// The lifecycle, the same for every implementation (tests/serial holds each to it):
// - A new device is closed. Open opens it (true; LastErrno 0 and LastError empty), or
//   fails and leaves it closed with nothing held (false; LastErrno, LastError or both
//   say why). A baud rate of 0 or below fails.
// - Open on an open device fails with LastErrno EBUSY and a LastError that says it is
//   already open ("The port /dev/ttyUSB0 is already open."); the open line stays as it
//   was. To open anew, Close first.
// - Close is harmless on a closed device, any number of times; a closed device opens
//   again.
// - On a closed device, never opened or closed, SetParity, Write and Drain return false
//   and Read returns Failed, each at once (a read never waits on a closed device), with
//   LastErrno EBADF. Interrupt, IsOpen, CharacterTime and ChunkGap stay harmless; an
//   Interrupt given to a closed device is gone when it opens.
// - Interrupt wakes the Read in progress, which returns Interrupted; one that comes while
//   no Read waits makes the next Read return Interrupted at once. The read that returns
//   Interrupted takes every Interrupt before it: the one after waits again.
// - LastErrno is the errno value of the last failed call (0 when unknown); LastError a
//   sentence in the user's terms, shown under the message that names the port, or empty
//   when the errno says it all. A good Open clears both.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the device at 8 data bits, no parity, 1 stop bit, no flow control, DTR and
  // RTS inactive, at the given baud rate; discards pending input. False on failure.
  virtual bool Open(const std::string& name, std::int32_t baud) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Waits until every byte written before has left the line, then sets the parity used
  // for sending; nothing written is discarded (after the drain nothing waits, and on a
  // pseudo-terminal a discard would reach the far side's unread input). False on failure.
  virtual bool SetParity(Parity parity) = 0;

  // Writes the bytes with the current parity; blocks until they are handed over.
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;

  // Waits until every byte written before has left the line, so that a pause the
  // protocol asks for is counted on the wire. Called by the sender, at the same time as
  // Read; never at the same time as Write. A device that cannot tell returns at once.
  // False when the line has failed.
  virtual bool Drain() { return true; }

  // Reads up to max bytes, waiting at most timeout for the first one
  // (a negative timeout waits without limit).
  virtual ReadResult Read(std::uint8_t* buffer, std::size_t max,
                          std::chrono::microseconds timeout) = 0;

  // Wakes a Read in progress (from any thread); it returns Interrupted.
  virtual void Interrupt() = 0;

  // Time one character of 11 bits takes on the line at the open baud rate
  // (the simulated bus may run faster under a test time scale).
  virtual std::chrono::microseconds CharacterTime() const = 0;

  // The quiet time after which the reader takes what it has as one chunk: about three
  // character times; a real port adds the latency of USB adapters (at least 1 ms).
  virtual std::chrono::microseconds ChunkGap() const = 0;

  // The system's reason (an errno value) for the last failed call; 0 when unknown.
  virtual int LastErrno() const { return 0; }

  // The device's own reason for the last failed call, in the user's terms (a simulated
  // bus's file error, say); empty when it has none beyond LastErrno.
  virtual std::string LastError() const { return {}; }

  // Asks an open port to hand received bytes over at once (a USB adapter's latency
  // timer at 1 ms instead of its default 16 ms); Close puts back what was changed.
  // Returns what was done, in the user's words; empty where the port has no such
  // setting (it is then left alone: a pseudo-terminal, a native UART).
  virtual std::string RequestLowLatency() { return {}; }

  // Puts an open port into the kernel's RS-485 mode, so that the driver switches the
  // transmitter. False, with nothing changed, where the port has no such mode (the
  // default: only a native UART's driver may have it).
  virtual bool EnableRs485(const Rs485Mode& mode) {
    static_cast<void>(mode);
    return false;
  }
};

// Makes the device for a port name; the application chooses between the real port and
// the simulated bus ("sim:<file>"). Returns null when no device can serve the name.
using SerialDeviceFactory = std::function<std::unique_ptr<SerialDevice>(const std::string& name)>;

// The line of an adapter that gives back every byte the host sends (LineOptions::Echo):
// the device with each echo taken off what it reads, an echo that differs failing the
// line (serial/echoline.h). Takes the device as it is, open or not.
std::unique_ptr<SerialDevice> TakingEchoes(std::unique_ptr<SerialDevice> line);
