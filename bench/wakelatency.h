#pragma once

#include <chrono>

// How late this machine wakes a sleeping thread, which every pause and every hand-over
// between the port's threads pays. Idle processors in deep sleep states (or a virtual
// machine's halted ones) can add 100-250 us to each wake-up; that is the machine's cost,
// not the host program's, and it would hide what the program itself adds to the floor.
//
// Holding a low wake-up latency asks the kernel to keep the processors out of deep sleep
// states while the benchmark runs (the PM QoS request of /dev/cpu_dma_latency, writable
// by root only); it ends with the object. The figures without it are what a user's idle
// machine gives.
class LowWakeLatency {
 public:
  explicit LowWakeLatency(bool hold);
  ~LowWakeLatency();
  LowWakeLatency(const LowWakeLatency&) = delete;
  LowWakeLatency& operator=(const LowWakeLatency&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The median of how much later than asked a 4 ms sleep of this thread ends, with no timer
// slack (as the port's pauses sleep).
std::chrono::microseconds MedianSleepOvershoot();
