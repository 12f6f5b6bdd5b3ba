#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>

// The kernel's id of the calling thread, for WaitUntilBlocked from another thread.
pid_t ThisThreadId();

// Waits until the thread of this process is asleep in the kernel (blocked on a lock, a
// condition or a read) or has ended; false after the patience. For a test that must
// know another thread has reached the wait it checks, instead of sleeping and hoping.
// Linux only: it reads /proc.
bool WaitUntilBlocked(pid_t thread, std::chrono::milliseconds patience = std::chrono::seconds(60));
