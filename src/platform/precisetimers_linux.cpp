/*
 * Sets the slack to 1 ns, since 0 would restore the thread's default.
 */
#include <sys/prctl.h>

#include "platform/precisetimers.h"

void UsePreciseTimers() { ::prctl(PR_SET_TIMERSLACK, 1UL); }
