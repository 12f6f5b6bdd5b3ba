#pragma once

#include <chrono>

// A pause on the line that the protocol requires (4 ms, 10 ms, 200 ms). Blocks the
// calling thread; chunks that arrive meanwhile wait in the port until it ends.
void Pause(std::chrono::microseconds duration);

// The same up to a moment: nothing when it has passed.
inline void PauseUntil(std::chrono::steady_clock::time_point end) {
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (end > now) Pause(std::chrono::ceil<std::chrono::microseconds>(end - now));
}
