#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/pause.h"
#include "platform/precisetimers.h"

void Pause(std::chrono::microseconds duration) {
  using Clock = std::chrono::steady_clock;
  UsePreciseTimers();
  // A Windows sleep may end up to a timer period early or late; it is repeated until the
  // whole pause has passed, so that the line is never quiet for less than asked.
  const Clock::time_point end = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
    // The last fraction of a millisecond is waited out without sleeping.
    if (left < std::chrono::microseconds(1000)) {
      std::this_thread::yield();
      continue;
    }
    ::Sleep(static_cast<DWORD>(std::max<long long>(1, left.count() / 1000 - 1)));
  }
}
