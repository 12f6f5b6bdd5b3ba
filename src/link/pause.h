#pragma once

#include <chrono>

// A pause on the line that the protocol requires (4 ms, 10 ms, 200 ms). Blocks the
// calling thread; chunks that arrive meanwhile wait in the port until it ends.
void Pause(std::chrono::milliseconds duration);

// A wait on the user-interface thread during which received chunks are processed
// (the signature query's 100 ms waits). User input is held back until it ends.
void WaitProcessingChunks(std::chrono::milliseconds duration);
