#include "wirelosses.h"

namespace {
using Micros = std::chrono::duration<double, std::micro>;
// A gap shorter than this between host characters counts as one send.
constexpr std::chrono::microseconds SameSend{50};
// Longer gaps are the protocol's long waits (signature, start), not per-page losses.
constexpr std::chrono::milliseconds LongWait{20};
}  // namespace

WireLosses MeasureWireLosses(const std::vector<WireCharacter>& log,
                             std::chrono::microseconds addressPause,
                             std::chrono::microseconds answerPause) {
  WireLosses losses;
  for (std::size_t i = 1; i < log.size(); ++i) {
    const WireCharacter& before = log[i - 1];
    const WireCharacter& c = log[i];
    if (!c.FromHost) continue;
    const Micros gap = c.Start - before.End;
    if (gap > LongWait) continue;
    if (!before.FromHost) {
      losses.Answer += gap - answerPause;
      ++losses.Answers;
    } else if (before.NinthBit) {
      losses.Address += gap - addressPause;
      ++losses.Addresses;
    } else if (gap < SameSend) {
      losses.Within += gap;
    } else {
      losses.BetweenSends += gap;
    }
  }
  return losses;
}
