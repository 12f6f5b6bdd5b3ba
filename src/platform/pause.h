#pragma once

#include <chrono>

// A pause on the line that the protocol requires (4 ms, 10 ms, 200 ms). Blocks the
// calling thread; chunks that arrive meanwhile wait in the port until it ends.
void Pause(std::chrono::microseconds duration);

// Makes the calling thread's timed waits end on time, to a fraction of a millisecond:
// the chunk gap and the protocol's pauses are that short. (Linux: no timer slack;
// Windows: the system timer at its finest period, for the whole process.)
void UsePreciseTimers();
