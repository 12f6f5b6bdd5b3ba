#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

// The times of a line of 11-bit characters (start, 8 data, parity, stop), shared by the
// devices that drive one.

// One character at the baud rate, rounded up; zero before a rate is set.
inline std::chrono::microseconds CharacterTimeAt(std::int32_t baud) {
  constexpr std::int64_t BitsPerCharacter = 11;
  if (baud <= 0) return std::chrono::microseconds(0);
  return std::chrono::microseconds((BitsPerCharacter * 1'000'000 + baud - 1) / baud);
}

// The quiet that closes a chunk: three character times, but never less than the device's
// own shortest gap (what its reads can tell apart).
inline std::chrono::microseconds ChunkGapAt(std::int32_t baud, std::chrono::microseconds shortest) {
  constexpr int GapCharacters = 3;
  return std::max(shortest, GapCharacters * CharacterTimeAt(baud));
}
