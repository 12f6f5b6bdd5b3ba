#pragma once

#include <chrono>

#include "cli/progressdisplay.h"
#include "link/protocoltimings.h"

// The timings of one run of tarvelin-cli: the protocol's table, and how often a progress
// line is written without a terminal. tarvelin-cli runs with the defaults; only a test
// build makes a run with another table.
struct CliTimings {
  ProtocolTimings Protocol;
  std::chrono::milliseconds ProgressLineInterval = ProgressDisplay::DefaultLineInterval;
};
