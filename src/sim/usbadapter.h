#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

// The reading side of a USB serial adapter (FTDI style): characters from the line wait
// in the adapter until it holds a packet's worth or until its latency timer runs out,
// then all it holds is handed to the host at once. The timer runs all the time and
// starts again at every hand-over, also at one that had nothing to hand. A character that
// arrives at the very moment the timer runs out waits for the next hand-over.
//
// Driven by the simulated bus with the times of its own schedule, never by when it is
// called, so a late reader finds the same hand-overs as a prompt one.
class UsbAdapter {
 public:
  using Clock = std::chrono::steady_clock;
  // The bytes of a full-speed FTDI packet less its 2 status bytes: what a usual adapter
  // hands over at most at once.
  static constexpr std::size_t FullSpeedPacket = 62;

  // latency above 0; packet at least 1 byte. The timer starts at `start`.
  UsbAdapter(Clock::duration latency, std::size_t packet, Clock::time_point start);

  // A character has reached the adapter (its stop bit ended) at `at`; arrivals come in
  // time order. Hand-overs due before `at` happen first.
  void Arrive(Clock::time_point at, std::uint8_t byte);
  // Runs the timer up to `now`: every hand-over due by then has happened.
  void RunTo(Clock::time_point now);

  // Bytes handed over and not yet taken.
  std::size_t Readable() const { return handed_.size(); }
  // Takes up to max of them, oldest first; returns the count.
  std::size_t Take(std::uint8_t* buffer, std::size_t max);
  // When the bytes it holds are handed over at the latest (the timer); max() when it
  // holds none.
  Clock::time_point NextHandover() const;
  // When a character arriving at `at` (not before the last hand-over) would be handed
  // over by the timer, were the adapter to hold nothing until then.
  Clock::time_point HandoverOfArrival(Clock::time_point at) const;
  // A new latency (a new time scale) from the next hand-over on.
  void SetLatency(Clock::duration latency);
  // How many more arrivals fill a packet.
  std::size_t RoomInPacket() const { return packet_ - held_.size(); }

 private:
  void HandOver(Clock::time_point at);

  Clock::duration latency_;
  std::size_t packet_;
  Clock::time_point timerStart_;
  std::deque<std::uint8_t> held_;
  std::deque<std::uint8_t> handed_;
};
