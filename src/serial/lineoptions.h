#pragma once

#include <cstdint>
#include <optional>

// The kernel's RS-485 mode of a native UART (TIOCSRS485): the driver raises the
// transmitter's enable line (RTS) around each send, with the delays given.
struct Rs485Mode {
  bool RtsOnSend = true;  // RTS active while sending, inactive after; false: the reverse
  std::uint32_t DelayBeforeSendMs = 0;
  std::uint32_t DelayAfterSendMs = 0;
};

// What the host needs to know of its adapter beyond the line settings (config.cfg, the
// command line).
struct LineOptions {
  // The adapter gives back every byte the host sends (2-wire RS-485 adapters whose
  // receiver stays on while they send).
  bool Echo = false;
  // Ask a USB adapter for low latency at open (LowLatency=0, --no-low-latency: leave it).
  bool LowLatency = true;
  // Set when the transmitter is to be driven through the kernel's RS-485 mode.
  std::optional<Rs485Mode> Rs485;
};
