/*
 * Lets a test act as the far end of a serial line through the master of a pseudo-terminal. Read
 * collects bytes in bulk, while ReadArrivals takes them singly to bound when each one came. Both
 * return fewer bytes than asked when patience runs out or the read fails, so callers must check
 * the size.
 */
#include "pseudoterminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The slave cannot be opened until it is granted and unlocked.
  if (master_ < 0 || ::grantpt(master_) < 0 || ::unlockpt(master_) < 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slave_ = ::ptsname(master_);
}

PseudoTerminal::~PseudoTerminal() { CloseMaster(); }

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

std::vector<std::uint8_t> PseudoTerminal::Read(std::size_t count,
                                               std::chrono::milliseconds patience) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{master_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which ends the loop.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    std::uint8_t buffer[4096];
    // Capped at what is still missing, so later bytes stay queued for the next call.
    const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

std::vector<PseudoTerminal::Arrival> PseudoTerminal::ReadArrivals(
    std::size_t count, std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  std::vector<Arrival> arrivals;
  const Clock::time_point deadline = Clock::now() + patience;
  // Until the master has found the line empty once, a byte may have come at any time.
  Clock::time_point empty{};
  while (arrivals.size() < count && Clock::now() < deadline) {
    pollfd fd{master_, POLLIN, 0};
    // Taken before the poll, so an empty result proves the line was empty no earlier than this
    // moment.
    const Clock::time_point asked = Clock::now();
    if (::poll(&fd, 1, 0) == 0) {
      // Nothing there now: the next byte arrives later.
      empty = asked;
      fd.revents = 0;
      // Waits in slices of 100 ms, so the deadline is checked again and the empty time moves
      // forward while the line is quiet.
      if (::poll(&fd, 1, 100) <= 0) continue;
    }
    std::uint8_t byte = 0;
    if (::read(master_, &byte, 1) != 1) break;
    arrivals.push_back({byte, empty, Clock::now()});
  }
  return arrivals;
}

void PseudoTerminal::Write(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  // A write may take only part of the bytes, so the rest is offered again.
  while (done < bytes.size()) {
    const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (put <= 0) throw std::runtime_error("pseudo-terminal write failed");
    done += static_cast<std::size_t>(put);
  }
}

SlaveLine PseudoTerminal::Line() const { return ReadSlaveLine(master_); }
