#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// The host's pauses as the far side of a pseudo-terminal sees them, worked out from when
// the host's bytes arrived there. A pseudo-terminal keeps no arrival times, so each byte
// comes with two bounds: it arrived after EmptyBefore (the reader found nothing to read
// then) and at ReadAt at the latest (the reader found it there). A pause between two
// arrivals therefore lies between two figures:
//   at most   next.ReadAt - first.EmptyBefore
//   at least  next.EmptyBefore - first.ReadAt
// A late reader can only widen the gap between them: it can make "at most" longer but
// never shorter, so "at most" under the protocol's pause proves the host short; "at
// least" over it proves the pause kept.
class WirePauses {
 public:
  using Clock = std::chrono::steady_clock;

  struct Arrival {
    std::uint8_t Byte = 0;
    bool NinthBit = false;
    Clock::time_point EmptyBefore;
    Clock::time_point ReadAt;
  };

  // The shortest of a kind of pause, by its two bounds, and how many were seen.
  struct Shortest {
    int Count = 0;
    Clock::duration AtMost = Clock::duration::max();   // the least upper bound seen
    Clock::duration AtLeast = Clock::duration::max();  // the least lower bound seen
    int Under = 0;     // pauses whose upper bound is under the required pause: proven short
    int Unproven = 0;  // pauses whose lower bound is under it: not proven kept
    void Add(Clock::duration atMost, Clock::duration atLeast, Clock::duration required);
  };

  explicit WirePauses(Clock::duration required) : required_(required) {}

  // A byte from the host, in the order of arrival.
  void OnHostByte(const Arrival& arrival);
  // The far side wrote (part of) an answer: writing began at start, and the bytes were
  // there for the host to read by end.
  void OnAnswerWritten(Clock::time_point start, Clock::time_point end);

  // From the end of an address byte to the first command byte.
  const Shortest& AddressPauses() const { return address_; }
  // From an answer of the far side to the host's next byte.
  const Shortest& AnswerPauses() const { return answer_; }

 private:
  Clock::duration required_;
  Shortest address_;
  Shortest answer_;
  std::optional<Arrival> addressByte_;
  std::optional<std::pair<Clock::time_point, Clock::time_point>> answerWritten_;
};
