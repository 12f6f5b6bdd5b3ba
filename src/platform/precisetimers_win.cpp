#include <windows.h>

// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <mutex>

#include "platform/precisetimers.h"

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
