#pragma once

#include <chrono>
#include <vector>

#include "sim/wirecharacter.h"

// Where a host loses time against the floor, from the simulated bus's wire log: each quiet
// gap before a host character, less what the protocol asks for there. Gaps before a
// device character are the device's own times, and gaps over 20 ms the protocol's long
// waits (signature, start); both are left out.
struct WireLosses {
  // After an address byte, less the address pause.
  std::chrono::duration<double, std::micro> Address{};
  // From a device's last character to the host's next, less the pause before the host's
  // answer (a block or a page request).
  std::chrono::duration<double, std::micro> Answer{};
  // Between two characters of one host send (a writer that falls behind the line).
  std::chrono::duration<double, std::micro> Within{};
  // Before a host character after a host character of another send (not an address byte).
  std::chrono::duration<double, std::micro> BetweenSends{};
  int Addresses = 0;
  int Answers = 0;
};

WireLosses MeasureWireLosses(const std::vector<WireCharacter>& log,
                             std::chrono::microseconds addressPause,
                             std::chrono::microseconds answerPause);
