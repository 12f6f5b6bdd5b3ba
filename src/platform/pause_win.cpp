#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "platform/pause.h"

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

void UsePreciseTimers() {
  // The finest period the timer offers (1 ms), held until the process ends.
  static std::once_flag once;
  std::call_once(once, [] {
    TIMECAPS caps{};
    const UINT period = ::timeGetDevCaps(&caps, sizeof caps) == MMSYSERR_NOERROR
                            ? std::max<UINT>(caps.wPeriodMin, 1)
                            : 1;
    ::timeBeginPeriod(period);
  });
}
