#pragma once

#include <chrono>
#include <functional>

// Runs the Qt event loop (timers, queued calls, received chunks) until the condition
// holds or the patience runs out; returns the condition. The patience is generous, for a
// loaded machine: a test waits on what it expects, never on a fixed time.
bool ProcessEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds patience = std::chrono::seconds(60));
// Runs the Qt event loop for the given time, for things that must not happen meanwhile.
void ProcessEventsFor(std::chrono::milliseconds time);
