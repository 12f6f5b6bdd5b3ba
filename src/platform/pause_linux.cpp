#include <thread>

#include "platform/pause.h"
#include "platform/precisetimers.h"

void Pause(std::chrono::microseconds duration) {
  // The kernel may end a sleep up to the thread's timer slack (50 us by default) late;
  // the protocol's pauses come one after another for every page, so they sleep with none.
  UsePreciseTimers();
  std::this_thread::sleep_for(duration);
}
