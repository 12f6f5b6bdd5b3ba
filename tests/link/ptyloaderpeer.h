#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "pseudoterminal.h"
#include "sim/loaderdevice.h"

// The simulated loader firmware on the master side of a pseudo-terminal, on its own
// thread. It takes a byte's ninth bit from the parity the slave sends with when the
// byte arrives (MARK: CMSPAR with PARODD), and writes each answer segment after its
// delay. With echo it first gives back every byte it read, as a 2-wire RS-485 adapter
// whose receiver stays on while it sends.
class PtyLoaderPeer {
 public:
  PtyLoaderPeer(PseudoTerminal& terminal, const LoaderSetup& setup, bool echo = false);
  ~PtyLoaderPeer();  // stops the thread
  PtyLoaderPeer(const PtyLoaderPeer&) = delete;
  PtyLoaderPeer& operator=(const PtyLoaderPeer&) = delete;

  // Ends the thread; then Device() may be read.
  void Stop();
  const LoaderDevice& Device() const { return device_; }

 private:
  void Loop();

  PseudoTerminal& terminal_;
  LoaderDevice device_;
  bool echo_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};
