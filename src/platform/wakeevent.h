#pragma once

#include <cstdint>

// An event that wakes a thread waiting on a port: Interrupt signals it from any thread,
// the waiting Read consumes it. Both devices that wait on descriptors share it. It is an
// eventfd to poll for POLLIN on Linux, an event object (reset by Consume) on Windows.
class WakeEvent {
 public:
  WakeEvent() = default;
  ~WakeEvent() { Close(); }
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // False with errno set when no event can be made.
  bool Open();
  void Close();
  bool IsOpen() const { return handle_ != Closed; }
  // The eventfd (Linux) or the event's HANDLE (Windows); -1 while closed.
  std::intptr_t Native() const { return handle_; }
  // The descriptor to poll for POLLIN on Linux; -1 while closed (poll then ignores it).
  int Fd() const { return static_cast<int>(handle_); }
  // Safe from any thread; does nothing while closed.
  void Signal();
  // Takes the signal, so that the next wait blocks again.
  void Consume();

 private:
  static constexpr std::intptr_t Closed = -1;
  std::intptr_t handle_ = Closed;
};
