/*
 * Steps a 32-bit linear congruential generator and keeps bits 16 to 23, since the lowest bits
 * repeat quickly.
 */
#include "testpattern.h"

std::vector<std::uint8_t> Pattern(std::size_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(length);
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}
