#pragma once

#include <poll.h>

#include <chrono>

// poll() until a deadline (or for ever), to the microsecond: a signal does not shorten
// the wait, and the wait never ends before its deadline. The result is poll's.
int PollUntil(pollfd* fds, nfds_t count, std::chrono::steady_clock::time_point deadline,
              bool forever);

// The same for a timeout counted from now; a negative timeout waits for ever.
int PollFor(pollfd* fds, nfds_t count, std::chrono::microseconds timeout);
