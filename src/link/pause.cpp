/*
 * Blocks the calling thread for at least the given time.
 */
#include "link/pause.h"

#include <thread>

void Pause(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }
