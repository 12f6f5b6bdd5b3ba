#include "ptysoakdevice.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// How long after an address byte or an answer the line is watched closely for the
// host's next byte: longer than any pause of the protocol but the 100 ms waits.
constexpr std::chrono::milliseconds WatchTime{20};
// While no host has the slave open, the line is looked at this often: the host's first
// byte may come at any time.
constexpr std::chrono::microseconds HungUpLook{50};
// Otherwise at least this often, so that no byte's lower bound is older than this.
constexpr std::chrono::milliseconds IdleLook{1};
// The host keeps MARK this long at the least (its address pause): when the parity has
// not been looked at for so long, a switch to MARK may have gone unseen.
constexpr std::chrono::milliseconds MarkPeriod{4};

std::uint32_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t hash = 2166136261u;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

// Waits for one of the descriptors at most the timeout.
void Wait(pollfd* fds, nfds_t count, Clock::duration timeout) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
  const timespec limit{static_cast<time_t>(ns / 1'000'000'000),
                       static_cast<long>(ns % 1'000'000'000)};
  ::ppoll(fds, count, &limit, nullptr);
}

}  // namespace

PtySoakDevice::PtySoakDevice(PseudoTerminal& terminal, const LoaderSetup& setup,
                             const PtySoakOptions& options)
    : terminal_(terminal),
      device_(setup),
      options_(options),
      parity_(terminal.Master(), options.ParityLook) {}

void PtySoakDevice::Run(int stop, const std::function<void(const PtySoakSession&)>& report) {
  const int master = terminal_.Master();
  // The last time the master found nothing to read: every byte read later arrived after it.
  Clock::time_point emptyAt = Clock::now();
  for (;;) {
    Deliver();
    const Clock::time_point probe = Clock::now();
    pollfd fds[2] = {{master, POLLIN, 0}, {stop, POLLIN, 0}};
    ::poll(fds, 2, 0);
    if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      if (open_) End(report);
      return;
    }
    const bool data = (fds[0].revents & POLLIN) != 0;
    if (!data && (fds[0].revents & POLLHUP) != 0) {
      // Nobody has the slave open: a session has ended, or none has begun.
      if (open_) End(report);
      emptyAt = probe;
      Wait(&fds[1], 1, std::max<Clock::duration>(options_.Resolution, HungUpLook));
      continue;
    }
    if (!open_) Begin();
    if (data) {
      ReadHost(emptyAt, Clock::now());
      continue;
    }
    emptyAt = probe;
    const Clock::time_point now = Clock::now();
    Clock::duration timeout = now < watchUntil_ ? Clock::duration(options_.Resolution) : IdleLook;
    if (!pending_.empty()) {
      timeout = std::min(timeout, std::max(pending_.front().Due - now, Clock::duration::zero()));
    }
    if (timeout != Clock::duration::zero()) Wait(fds, 2, timeout);
  }
}

void PtySoakDevice::Begin() {
  open_ = true;
  session_ = PtySoakSession{};
  session_.Number = ++sessions_;
  countersBefore_ = device_.Counters();
  watchUntil_ = Clock::now() + WatchTime;
  parity_.TakeLongestGap();
}

void PtySoakDevice::End(const std::function<void(const PtySoakSession&)>& report) {
  open_ = false;
  // Nobody is left to read what was still to go.
  pending_.clear();
  const LoaderCounters& counters = device_.Counters();
  session_.Frames = counters.FramesReceived - countersBefore_.FramesReceived;
  session_.BadBlocks = counters.BadBlocks - countersBefore_.BadBlocks;
  session_.DroppedBlocks = counters.DroppedBlocks - countersBefore_.DroppedBlocks;
  session_.FlashHash = Fnv1a(device_.Flash());
  // A switch to MARK without an address byte after it belongs to no later session.
  marksRead_ = parity_.MarkSwitches();
  report(session_);
}

void PtySoakDevice::ReadHost(Clock::time_point emptyBefore, Clock::time_point readAt) {
  // The host sends one byte with MARK, its address byte, and switches to MARK only once
  // the device has answered all it sent before. So the first byte read after a switch
  // to MARK is that address byte, even when the host has switched back to SPACE and
  // sent the command bytes by the time they are read.
  const std::uint64_t marks = parity_.MarkSwitches();
  const Clock::duration blind = parity_.TakeLongestGap();
  session_.LongestBlind = std::max(session_.LongestBlind, blind);
  const bool stale = blind >= MarkPeriod;
  if (stale) ++session_.StaleReads;
  std::uint8_t buffer[4096];
  const ssize_t got = ::read(terminal_.Master(), buffer, sizeof buffer);
  if (got <= 0) return;
  session_.BytesIn += static_cast<std::size_t>(got);
  const bool mark = marks > marksRead_;
  marksRead_ = marks;
  if (mark && got > 1) ++session_.LateReads;
  // A switch to MARK may have gone unseen when the parity was not looked at for the
  // whole address pause. The host's first byte while the device listens for its
  // address is its address byte (there is no other device), so it is taken as one, and
  // counted.
  const bool inferred = stale && !mark && device_.Listening();
  if (inferred) ++session_.Inferred;
  std::vector<TxSegment> answer;
  bool ninth = false;
  for (ssize_t i = 0; i < got; ++i) {
    ninth = i == 0 && (mark || inferred);
    session_.Pauses.OnHostByte({buffer[i], ninth, emptyBefore, readAt});
    if (!ninth && device_.Listening()) ++session_.Unaddressed;
    // The device's own view of the times errs the same way as the pause's upper bound:
    // an address byte at the earliest, every other byte at the latest.
    const Clock::time_point at = ninth ? emptyBefore : readAt;
    device_.Receive(buffer[i], ninth, at - origin_, answer);
  }
  watchUntil_ = ninth ? readAt + WatchTime : Clock::time_point{};
  Schedule(answer, Clock::now());
}

void PtySoakDevice::Schedule(const std::vector<TxSegment>& answer, Clock::time_point from) {
  // A pseudo-terminal takes no time to carry a segment: each delay counts from the one
  // before it became due.
  Clock::time_point due = from;
  for (const TxSegment& segment : answer) {
    due += std::chrono::duration_cast<Clock::duration>(segment.Delay);
    const Clock::time_point delivery = Delivery(due);
    if (!pending_.empty() && pending_.back().Due == delivery) {
      auto& bytes = pending_.back().Bytes;
      bytes.insert(bytes.end(), segment.Bytes.begin(), segment.Bytes.end());
    } else {
      pending_.push_back({delivery, segment.Bytes});
    }
  }
}

Clock::time_point PtySoakDevice::Delivery(Clock::time_point due) const {
  if (options_.Latency <= Clock::duration::zero()) return due;
  const auto latency = std::chrono::duration_cast<Clock::duration>(options_.Latency);
  const auto ticks = (due - origin_ + latency - Clock::duration(1)) / latency;
  return origin_ + ticks * latency;
}

void PtySoakDevice::Deliver() {
  while (!pending_.empty() && pending_.front().Due <= Clock::now()) {
    const Clock::time_point start = Clock::now();
    try {
      terminal_.Write(pending_.front().Bytes);
    } catch (const std::runtime_error&) {
      // The host has closed the slave meanwhile; the session's end is seen next.
      pending_.clear();
      return;
    }
    const Clock::time_point end = Clock::now();
    session_.BytesOut += pending_.front().Bytes.size();
    session_.Pauses.OnAnswerWritten(start, end);
    pending_.pop_front();
    if (pending_.empty()) watchUntil_ = end + WatchTime;
  }
}
