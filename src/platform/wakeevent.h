#pragma once

// An eventfd that wakes a thread waiting in poll() on a port: Interrupt signals it from
// any thread, the waiting Read consumes it. Both devices that wait on descriptors share it.
class WakeEvent {
 public:
  WakeEvent() = default;
  ~WakeEvent() { Close(); }
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // False with errno set when no eventfd can be made.
  bool Open();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor to poll for POLLIN; -1 while closed (poll then ignores it).
  int Fd() const { return fd_; }
  // Safe from any thread; does nothing while closed.
  void Signal();
  // Takes the signal, so that the next wait blocks again.
  void Consume();

 private:
  int fd_ = -1;
};
