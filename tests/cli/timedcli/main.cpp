// tarvelin-cli with timings of the test's own, so that a test of a device that falls
// silent need not wait the protocol's 8 s, and one that counts progress lines is not
// disturbed by the time-driven ones. Built for the tests only; the product has no way in.
//   tarvelin-cli-timed WATCHDOG_MS PROGRESS_LINE_MS ARGUMENTS...
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/climain.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tarvelin-cli-timed WATCHDOG_MS PROGRESS_LINE_MS ARGUMENTS...\n", stderr);
    return 125;
  }
  CliTimings timings;
  timings.Protocol.WatchDog = std::chrono::milliseconds(std::stoi(argv[1]));
  timings.ProgressLineInterval = std::chrono::milliseconds(std::stoi(argv[2]));
  // The program's own name stays first, where the command line reads it.
  argv[2] = argv[0];
  return TarvelinCliMain(argc - 2, argv + 2, timings);
}
