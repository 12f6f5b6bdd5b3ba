#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

// Watches the parity the slave side of a pseudo-terminal sends with, on a thread of its
// own, and counts the switches to MARK. A pseudo-terminal carries no ninth bit, and the
// host holds MARK only for its address byte and the pause after it; a reader that looked
// at the parity only when it reads could be held up for that long (a read or poll on the
// master waits for the kernel's worker that moves the bytes across), and would take the
// address byte with the parity of the command after it. The watching thread takes the
// priority of the thread that starts it.
class ParityWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Looks at the slave's settings through the master descriptor every interval.
  ParityWatch(int master, std::chrono::nanoseconds interval);
  ~ParityWatch();
  ParityWatch(const ParityWatch&) = delete;
  ParityWatch& operator=(const ParityWatch&) = delete;

  // Looks once more, then gives the number of switches to MARK seen so far.
  std::uint64_t MarkSwitches();
  // The longest time between two looks since the last call.
  Clock::duration TakeLongestGap();

 private:
  void Look();
  void Loop();

  int master_;
  std::chrono::nanoseconds interval_;
  std::mutex mutex_;
  bool mark_ = false;
  std::uint64_t switches_ = 0;
  Clock::time_point lookedAt_ = Clock::now();
  Clock::duration longestGap_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
