#include "wirepauses.h"

#include <algorithm>

void WirePauses::Shortest::Add(Clock::duration atMost, Clock::duration atLeast,
                               Clock::duration required) {
  ++Count;
  AtMost = std::min(AtMost, atMost);
  AtLeast = std::min(AtLeast, atLeast);
  if (atMost < required) ++Under;
  if (atLeast < required) ++Unproven;
}

namespace {

// The lower bound proves nothing when the reader did not find the line empty between
// the two bytes: it is then taken as no pause at all.
WirePauses::Clock::duration AtLeast(WirePauses::Clock::time_point emptyBefore,
                                    WirePauses::Clock::time_point after) {
  return std::max(emptyBefore - after, WirePauses::Clock::duration::zero());
}

}  // namespace

void WirePauses::OnHostByte(const Arrival& arrival) {
  if (answerWritten_) {
    const auto [start, end] = *answerWritten_;
    answer_.Add(arrival.ReadAt - start, AtLeast(arrival.EmptyBefore, end), required_);
    answerWritten_.reset();
  }
  if (addressByte_) {
    address_.Add(arrival.ReadAt - addressByte_->EmptyBefore,
                 AtLeast(arrival.EmptyBefore, addressByte_->ReadAt), required_);
    addressByte_.reset();
  }
  if (arrival.NinthBit) addressByte_ = arrival;
}

void WirePauses::OnAnswerWritten(Clock::time_point start, Clock::time_point end) {
  // An answer in several writes (a frame, then its block): the host's pause counts from
  // the last of them.
  answerWritten_ = {start, end};
}
