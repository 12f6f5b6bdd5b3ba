/*
 * Polls a pseudoterminal's line settings from a thread of its own and counts the changes to mark
 * parity. The longest gap between two looks tells how brief a switch could have gone unseen.
 */
#include "paritywatch.h"

#include <termios.h>

#include <algorithm>

#include "pseudoterminal.h"

ParityWatch::ParityWatch(int master, std::chrono::nanoseconds interval)
    : master_(master), interval_(interval), thread_([this] { Loop(); }) {}

ParityWatch::~ParityWatch() {
  stop_ = true;
  thread_.join();
}

std::uint64_t ParityWatch::MarkSwitches() {
  // Looks once more so that the count is current as of this call.
  Look();
  std::lock_guard lock(mutex_);
  return switches_;
}

ParityWatch::Clock::duration ParityWatch::TakeLongestGap() {
  std::lock_guard lock(mutex_);
  const Clock::duration longest = longestGap_;
  longestGap_ = {};
  return longest;
}

void ParityWatch::Look() {
  std::lock_guard lock(mutex_);
  const unsigned control = ReadSlaveLine(master_).Control;
  // CMSPAR with PARODD is mark parity; CMSPAR alone is space parity.
  const bool mark = (control & CMSPAR) != 0 && (control & PARODD) != 0;
  if (mark && !mark_) ++switches_;
  mark_ = mark;
  const Clock::time_point now = Clock::now();
  longestGap_ = std::max(longestGap_, now - lookedAt_);
  lookedAt_ = now;
}

void ParityWatch::Loop() {
  while (!stop_) {
    Look();
    std::this_thread::sleep_for(interval_);
  }
}
