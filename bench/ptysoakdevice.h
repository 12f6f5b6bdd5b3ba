#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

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
};

// What one session saw: from the host opening the slave side to its closing it.
struct PtySoakSession {
  int Number = 0;
  std::size_t BytesIn = 0;
  std::size_t BytesOut = 0;
  WirePauses Pauses{std::chrono::milliseconds(4)};
  // Reads that held an address byte and the bytes after it: the reader was too late to
  // tell their ninth bits apart (the slave's parity is read when the bytes are).
  int LateReads = 0;
  // Reads during which the slave's parity changed.
  int ParityChanges = 0;
  // Bytes without the ninth bit that reached the device while it listened for its
  // address: an address byte taken without its ninth bit, in a one-device rig.
  int Unaddressed = 0;
  int Frames = 0;               // command frames to the device
  int BadBlocks = 0;            // blocks from the host with a wrong checksum
  int DroppedBlocks = 0;        // blocks cut short
  std::uint32_t FlashHash = 0;  // FNV-1a of the whole flash at the session's end
};

// The simulated loader firmware on the master side of a pseudo-terminal, for soak runs
// of the real host program on the slave side. It takes a byte's ninth bit from the
// parity the slave sends with when the byte is read (MARK: CMSPAR with PARODD), and
// measures the host's pauses from the bytes' arrival (WirePauses). The host may open
// and close the slave as often as it likes: each open is a session, reported when the
// host closes it. Single-threaded, so that one real-time priority covers all it does.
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
  // The ninth bit the slave sends with now.
  bool NinthBit() const;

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
};
