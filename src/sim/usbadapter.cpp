/*
 * Moves bytes from held_ to handed_ through HandOver, when Arrive fills a packet or RunTo finds
 * the timer run out; Take then drains handed_. All of it is reckoned from the times passed in,
 * with timerStart_ as the shared phase.
 */
#include "sim/usbadapter.h"

#include <algorithm>

// RunTo and HandoverOfArrival divide by latency_, so it is at least one tick.
UsbAdapter::UsbAdapter(Clock::duration latency, std::size_t packet, Clock::time_point start)
    : latency_(std::max(latency, Clock::duration(1))),
      packet_(std::max<std::size_t>(packet, 1)),
      timerStart_(start) {}

void UsbAdapter::SetLatency(Clock::duration latency) {
  latency_ = std::max(latency, Clock::duration(1));
}

void UsbAdapter::RunTo(Clock::time_point now) {
  if (now < timerStart_ + latency_) return;
  if (!held_.empty()) HandOver(timerStart_ + latency_);
  // The hand-overs of an empty adapter change nothing but the timer's phase.
  if (now >= timerStart_ + latency_) timerStart_ += ((now - timerStart_) / latency_) * latency_;
}

void UsbAdapter::Arrive(Clock::time_point at, std::uint8_t byte) {
  RunTo(at);
  held_.push_back(byte);
  if (held_.size() >= packet_) HandOver(at);
}

void UsbAdapter::HandOver(Clock::time_point at) {
  handed_.insert(handed_.end(), held_.begin(), held_.end());
  held_.clear();
  timerStart_ = at;
}

std::size_t UsbAdapter::Take(std::uint8_t* buffer, std::size_t max) {
  const std::size_t count = std::min(max, handed_.size());
  std::copy_n(handed_.begin(), count, buffer);
  handed_.erase(handed_.begin(), handed_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

UsbAdapter::Clock::time_point UsbAdapter::NextHandover() const {
  return held_.empty() ? Clock::time_point::max() : timerStart_ + latency_;
}

UsbAdapter::Clock::time_point UsbAdapter::HandoverOfArrival(Clock::time_point at) const {
  // The timer runs out at timerStart_ + k * latency_; the first time after `at` takes it.
  const Clock::duration since = std::max(at - timerStart_, Clock::duration(0));
  // The + 1 sends an arrival at the moment of expiry to the next one: with start 0 and latency 16,
  // both 16 and 20 give 32.
  return timerStart_ + (since / latency_ + 1) * latency_;
}
