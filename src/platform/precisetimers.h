#pragma once

// Makes the calling thread's timed waits end on time, to a fraction of a millisecond:
// the chunk gap and the protocol's pauses are that short. (Linux: no timer slack;
// Windows: the system timer at its finest period, for the whole process.) Apart from
// Pause, so that a test may put a Pause of its own in place.
void UsePreciseTimers();
