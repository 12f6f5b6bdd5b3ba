#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "paritywatch.h"
#include "pseudoterminal.h"
#include "sim/loaderdevice.h"
#include "wirepauses.h"

// How the soak device answers and watches the line.
struct PtySoakOptions {
  // 0: each answer goes out when it is due. Otherwise answers are delivered at the ticks
  // of this latency timer, everything due by a tick in one write, as a USB adapter hands
  // over what it has gathered.
  std::chrono::nanoseconds Latency{0};
  // How often the line is looked at while a host byte is due (after an address byte,
  // after an answer): the resolution of the pause bounds. 0: without sleeping.
  std::chrono::nanoseconds Resolution = std::chrono::microseconds(20);
  // How often the slave's parity is looked at (the host holds MARK for 4 ms).
  std::chrono::nanoseconds ParityLook = std::chrono::microseconds(100);
};

// What one session saw: from the host opening the slave side to its closing it.
struct PtySoakSession {
  int Number = 0;
  std::size_t BytesIn = 0;
  std::size_t BytesOut = 0;
  WirePauses Pauses{std::chrono::milliseconds(4)};
  // Reads that held an address byte and the bytes after it: the device was late by the
  // address pause, and told the ninth bits apart from the parity it had seen before.
  int LateReads = 0;
  // Reads after the parity had not been looked at for the address pause: a switch to
  // MARK may have been missed.
  int StaleReads = 0;
  // ... of which this many began with a byte that was taken as an address byte without
  // its MARK seen: the host's first byte while the device listens for its address.
  int Inferred = 0;
  // The longest time the parity was not looked at.
  std::chrono::steady_clock::duration LongestBlind{};
  // Bytes without the ninth bit that reached the device while it listened for its
  // address: an address byte taken without its ninth bit, in a one-device rig.
  int Unaddressed = 0;
  int Frames = 0;               // command frames to the device
  int BadBlocks = 0;            // blocks from the host with a wrong checksum
  int DroppedBlocks = 0;        // blocks cut short
  std::uint32_t FlashHash = 0;  // FNV-1a of the whole flash at the session's end
};

// The simulated loader firmware on the master side of a pseudo-terminal, for soak runs
// of the real host program on the slave side. A pseudo-terminal carries no ninth bit:
// the device takes the first byte read after the slave's parity switched to MARK
// (CMSPAR with PARODD, seen by a ParityWatch) as the address byte. It measures the
// host's pauses from the bytes' arrival (WirePauses). The host may open and close the
// slave as often as it likes: each open is a session, reported when the host closes it.
// Its threads take the priority of the thread that makes it.
class PtySoakDevice {
 public:
  PtySoakDevice(PseudoTerminal& terminal, const LoaderSetup& setup, const PtySoakOptions& options);

  // Serves the line until stop becomes readable; calls report at the end of each
  // session (and for an open session when stopped).
  void Run(int stop, const std::function<void(const PtySoakSession&)>& report);

  const LoaderDevice& Device() const { return device_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Pending {
    Clock::time_point Due;
    std::vector<std::uint8_t> Bytes;
  };

  void Begin();
  void End(const std::function<void(const PtySoakSession&)>& report);
  void ReadHost(Clock::time_point emptyBefore, Clock::time_point readAt);
  void Schedule(const std::vector<TxSegment>& answer, Clock::time_point from);
  void Deliver();
  // When an answer due then reaches the host (at the next latency tick).
  Clock::time_point Delivery(Clock::time_point due) const;

  PseudoTerminal& terminal_;
  LoaderDevice device_;
  PtySoakOptions options_;
  Clock::time_point origin_ = Clock::now();

  bool open_ = false;
  int sessions_ = 0;
  PtySoakSession session_;
  LoaderCounters countersBefore_;
  std::deque<Pending> pending_;
  // Until then a host byte is due, and the line is looked at every Resolution.
  Clock::time_point watchUntil_{};
  ParityWatch parity_;
  std::uint64_t marksRead_ = 0;  // switches to MARK whose address byte has been read
};
