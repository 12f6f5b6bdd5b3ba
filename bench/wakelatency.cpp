/*
 * Holds the kernel's latency request through a descriptor kept open for the object's lifetime, and
 * separately measures how late sleeps end.
 */
#include "wakelatency.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/precisetimers.h"

LowWakeLatency::LowWakeLatency(bool hold) {
  if (!hold) return;
  fd_ = ::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  const std::int32_t microseconds = 0;
  if (::write(fd_, &microseconds, sizeof microseconds) != sizeof microseconds) {
    ::close(fd_);
    // Back to -1, so that Held() reports the failure and the destructor does not close the
    // descriptor a second time.
    fd_ = -1;
  }
}

LowWakeLatency::~LowWakeLatency() {
  if (fd_ >= 0) ::close(fd_);
}

std::chrono::microseconds MedianSleepOvershoot() {
  using Clock = std::chrono::steady_clock;
  constexpr auto Sleep = std::chrono::milliseconds(4);
  constexpr int Samples = 51;
  UsePreciseTimers();
  std::vector<Clock::duration> late;
  for (int i = 0; i < Samples; ++i) {
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(Sleep);
    late.push_back(Clock::now() - start - Sleep);
  }
  // Puts only index 25 of the 51 in its sorted place, which is all the median needs.
  std::nth_element(late.begin(), late.begin() + Samples / 2, late.end());
  return std::chrono::duration_cast<std::chrono::microseconds>(late[Samples / 2]);
}
