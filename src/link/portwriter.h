#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/serialdevice.h"

// The port's writer thread and its one slot: the transmit buffer and what to do with
// it. It sleeps until a send hands it the slot, writes, and sleeps again. A sender waits
// for the slot to be free before it touches the buffer or the parity, so sends are never
// lost, reordered or torn. The writer keeps the pauses that go with a send itself, woken
// by its own timer: a sender woken by a timer and then waking the writer would add both
// wake-ups to the pause on the wire.
class PortWriter {
 public:
  using Clock = std::chrono::steady_clock;

  // onFailure runs on the writer thread after a write the device refused.
  PortWriter(SerialDevice& device, const std::uint8_t* buffer, std::function<void()> onFailure);
  ~PortWriter();  // stops the thread; a send not yet written is dropped
  PortWriter(const PortWriter&) = delete;
  PortWriter& operator=(const PortWriter&) = delete;

  // Returns once the previous send has been written (or the writer stopped). False once
  // a write has failed (the line is broken; the device's LastErrno says why).
  bool WaitIdle();
  // Hands the first count bytes of the buffer to the thread; returns at once. They are
  // written once notBefore has come (a pause the line keeps before them).
  void Write(std::int32_t count, Clock::time_point notBefore = {});
  // A command frame of count bytes; returns at once. Once notBefore has come the thread
  // writes the address byte (the first, with the parity the sender has set: MARK), waits
  // until it has left the line and the pause has passed, switches to SPACE and writes
  // the rest.
  void WriteFrame(std::int32_t count, std::chrono::microseconds pause,
                  Clock::time_point notBefore = {});
  // Ends the thread; a write in progress is woken through the device (Interrupt) and
  // ends unfinished. A pause in progress (a few milliseconds) is waited for, and what
  // would follow it is dropped.
  void Stop();

 private:
  // What a send asks of the writer.
  struct Job {
    std::int32_t Count = 0;
    Clock::time_point NotBefore;
    bool Frame = false;
    std::chrono::microseconds Pause{};  // after a frame's address byte
  };

  void Loop();
  void Hand(const Job& job);
  // The job's pause before it, then its bytes; false when the device refused them.
  bool Run(const Job& job);
  bool Stopping();

  SerialDevice& device_;
  const std::uint8_t* buffer_;
  std::function<void()> onFailure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Job job_;
  bool handed_ = false;
  bool writing_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  bool failed_ = false;
  std::thread thread_;
};
