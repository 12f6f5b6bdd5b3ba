#pragma once

#include <chrono>

// A pause on the line that the protocol requires (4 ms, 10 ms, 200 ms). Blocks the
// calling thread; chunks that arrive meanwhile wait in the port until it ends.
void Pause(std::chrono::microseconds duration);
