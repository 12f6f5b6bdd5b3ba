#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// A burst a simulated device sends: Bytes back to back, after Delay of quiet. The delay
// of the first segment of an answer counts from the arrival of the host character that
// caused it, that of every later one from the end of the segment before it. Times are
// line times (before any time scale).
struct TxSegment {
  std::chrono::nanoseconds Delay{0};
  std::vector<std::uint8_t> Bytes;
};
