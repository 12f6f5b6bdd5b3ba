// Reading items.cfg: the time per line must stay flat as the list grows. Reads lists of
// 40,000 to 320,000 entries and prints the time of each and its cost per line; a cost
// per line that grows with the length (as a lookup per line over all lines did) shows
// as a rising last column.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "operations/startupconfig.h"

namespace {

using Clock = std::chrono::steady_clock;

void WriteItems(const std::filesystem::path& dir, int count) {
  std::ofstream file(dir / ItemsFileName, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < count; ++i) file << "Device " << i << '=' << (i % 256) << "\r\n";
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tarvelin-items-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::printf("%10s %12s %14s\n", "entries", "ms", "ns per entry");
  for (int count = 40'000; count <= 320'000; count *= 2) {
    WriteItems(dir, count);
    const auto start = Clock::now();
    const std::size_t read = ReadDeviceItems(dir.string()).size();
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    std::printf("%10zu %12.1f %14.1f\n", read, took.count(), took.count() * 1e6 / count);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
