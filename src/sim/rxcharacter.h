#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// A host character as it reaches a simulated device.
struct RxCharacter {
  std::uint8_t Byte = 0;
  bool NinthBit = false;
  // Line time (before any time scale) at which its stop bit ended.
  std::chrono::nanoseconds At{0};
  // How long the line was quiet before its start bit, since the host's character before
  // it ended, in real time: the host keeps its pauses in real time whatever the bus's
  // time scale. Unset: not known (no pause check).
  std::optional<std::chrono::nanoseconds> QuietBefore;
  // It collided with a device's character: Byte is the damaged byte that arrived.
  bool Damaged = false;
};
