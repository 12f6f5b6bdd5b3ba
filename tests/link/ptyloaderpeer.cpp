/*
 * A single thread waits on the terminal's master side and on a wake pipe, passes each byte it
 * reads to the simulated device, and plays the collected answer back segment by segment. Stop puts
 * one byte into the pipe to end the untimed poll, then joins.
 */
#include "ptyloaderpeer.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

PtyLoaderPeer::PtyLoaderPeer(PseudoTerminal& terminal, const LoaderSetup& setup, bool echo)
    : terminal_(terminal), device_(setup), echo_(echo) {
  device_.SetCharacterTime(std::chrono::microseconds(96));
  if (::pipe(wake_) < 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { Loop(); });
}

PtyLoaderPeer::~PtyLoaderPeer() {
  Stop();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void PtyLoaderPeer::Stop() {
  // The destructor calls this again after an explicit Stop; by then the thread is joined and
  // nothing is left to do.
  if (!thread_.joinable()) return;
  const char stop = 1;
  [[maybe_unused]] const ssize_t put = ::write(wake_[1], &stop, 1);
  thread_.join();
}

void PtyLoaderPeer::Loop() {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fds[2] = {{terminal_.Master(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // The wake byte wins over waiting data, and a hang-up without data ends the loop too.
    if ((fds[1].revents & POLLIN) != 0 || (fds[0].revents & POLLIN) == 0) return;
    const unsigned control = terminal_.Line().Control;
    const bool ninth = (control & CMSPAR) != 0 && (control & PARODD) != 0;
    std::uint8_t buffer[4096];
    const ssize_t got = ::read(terminal_.Master(), buffer, sizeof buffer);
    if (got <= 0) return;
    if (echo_) terminal_.Write(std::vector<std::uint8_t>(buffer, buffer + got));
    std::vector<TxSegment> answer;
    for (ssize_t i = 0; i < got; ++i) {
      device_.Receive(buffer[i], ninth, std::chrono::steady_clock::now() - start, answer);
    }
    for (const TxSegment& segment : answer) {
      std::this_thread::sleep_for(segment.Delay);
      terminal_.Write(segment.Bytes);
    }
  }
}
