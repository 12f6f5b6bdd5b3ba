#pragma once

#include <optional>
#include <string>

// A USB serial adapter holds received bytes back until its latency timer runs out
// (16 ms on FTDI chips by default): every reply of the protocol would wait that long.
// The driver's low-latency flag (ASYNC_LOW_LATENCY, which a user may set without
// privileges) makes the kernel ask for a 1 ms timer; where the adapter's own
// latency_timer in sysfs is writable, it is set to 1 too.

// What RequestLowLatency changed, so that letting go of the port puts it back.
struct FoundLatency {
  std::optional<int> SerialFlags;  // the tty's serial flags before ours were set
  std::string TimerPath;           // the sysfs latency_timer written, or empty
  std::string TimerValue;          // its value before
};

// Asks the tty for low latency. A tty that has no such setting (a pseudo-terminal, a
// native UART whose driver refuses) is left alone and the note stays empty; otherwise
// the note says what was done ("low latency on; latency timer 16 ms -> 1 ms").
FoundLatency RequestLowLatency(int fd, const std::string& name, std::string& note);
// Puts back what RequestLowLatency changed.
void RestoreLatency(int fd, const FoundLatency& found);
