/*
 * Both waits end in one ppoll loop that works from an absolute deadline, so the time left is
 * computed afresh after each signal and interruptions do not add up.
 */
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/pollwait.h"

int PollUntil(pollfd* fds, nfds_t count, std::chrono::steady_clock::time_point deadline,
              bool forever) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    timespec rest{};
    if (!forever) {
      // A deadline already past becomes a zero wait, which still looks at the descriptors once;
      // ppoll refuses a negative time with EINVAL.
      const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      // Split as timespec needs it: 1.5 s left gives tv_sec 1 and tv_nsec 500000000.
      rest.tv_sec = static_cast<time_t>(seconds.count());
      rest.tv_nsec = static_cast<long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    }
    const int ready = ::ppoll(fds, count, forever ? nullptr : &rest, nullptr);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

int PollFor(pollfd* fds, nfds_t count, std::chrono::microseconds timeout) {
  const bool forever = timeout.count() < 0;
  return PollUntil(
      fds, count,
      std::chrono::steady_clock::now() + (forever ? decltype(timeout)::zero() : timeout), forever);
}
