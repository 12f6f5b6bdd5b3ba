// The protocol's pauses in the wire fuzzer: the simulated line counts its own time, so the
// host's pauses (4 ms, 10 ms, 200 ms) need not be waited for. This replaces the product's
// Pause in the fuzz build only, as a time scale of zero.
#include "platform/pause.h"

void Pause(std::chrono::microseconds) {}
