#pragma once

#include "cli/clitimings.h"

// The whole of tarvelin-cli: parses the arguments, runs the command with these timings
// and returns the exit code. main passes the protocol's own timings.
int TarvelinCliMain(int argc, char** argv, const CliTimings& timings);
