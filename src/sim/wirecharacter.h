#pragma once

#include <chrono>
#include <cstdint>

// One character on the simulated line, as the wire log keeps it.
struct WireCharacter {
  std::chrono::steady_clock::time_point Start;  // its start bit begins
  std::chrono::steady_clock::time_point End;    // its stop bit ends: it has arrived
  std::uint8_t Byte = 0;
  bool NinthBit = false;  // the parity bit: 1 for MARK; devices send 0
  bool FromHost = false;
  bool Collided = false;  // it overlapped a character of the other side: both arrived damaged
};
