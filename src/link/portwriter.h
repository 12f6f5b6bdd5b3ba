#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/serialdevice.h"

// The port's writer thread and its one slot: the transmit buffer and the byte count.
// It sleeps until a send hands it the slot, writes the bytes, and
// sleeps again. A sender waits for the slot to be free before it touches the buffer or
// the parity, so sends are never lost, reordered or torn.
class PortWriter {
 public:
  // onFailure runs on the writer thread after a write the device refused.
  PortWriter(SerialDevice& device, const std::uint8_t* buffer, std::function<void()> onFailure);
  ~PortWriter();  // stops the thread; a send not yet written is dropped
  PortWriter(const PortWriter&) = delete;
  PortWriter& operator=(const PortWriter&) = delete;

  // Returns once the previous send has been written (or the writer stopped). False once
  // a write has failed (the line is broken; the device's LastErrno says why).
  bool WaitIdle();
  // Hands the first count bytes of the buffer to the thread; returns at once.
  void Write(std::int32_t count);
  // Ends the thread; a write in progress is woken through the device (Interrupt) and
  // ends unfinished.
  void Stop();

 private:
  void Loop();

  SerialDevice& device_;
  const std::uint8_t* buffer_;
  std::function<void()> onFailure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int32_t count_ = 0;
  bool handed_ = false;
  bool writing_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  bool failed_ = false;
  std::thread thread_;
};
