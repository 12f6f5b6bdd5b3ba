// A simulated ATmega2560 loader (256 KB of flash in 256-byte pages, 4 KB of EEPROM) on the
// master side of a pseudo-terminal, for soak runs of tarvelin-cli on its slave side
// (bench/soak-pty). It prints "slave=PATH priority=..." first, then one line of findings
// for each session (the host opening and closing the slave): bytes, the host's shortest
// pauses by their bounds, the reader's late reads, and a hash of the flash.
//
//   soak_device [--gap MS] [--latency MS] [--resolution US] [--address N]
//               [--memory FILE] [--no-priority]
//
// --gap: quiet time between a reply frame and the block after it (default 2 ms).
// --latency: answers reach the host at the ticks of this latency timer, as from a USB
//   adapter (default 0: when due). --resolution: how often the line is looked at while a
//   host byte is due (default 20 us; 0 without sleeping). --memory: the flash is written
//   to FILE at the end of each session. --no-priority: stays at the normal priority.
//
// The device's threads ask for SCHED_FIFO: the ninth bit is learnt from the slave's line
// settings, which must be seen switched to MARK before the host switches back to SPACE
// after the 4 ms address pause, and the pause bounds are as close as the device is
// prompt. Ends on SIGTERM or SIGINT.
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ptysoakdevice.h"

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char stop = 1;
  [[maybe_unused]] const ssize_t put = ::write(stopPipe[1], &stop, 1);
}

struct Options {
  double GapMs = 2;
  double LatencyMs = 0;
  double ResolutionUs = 20;
  int Address = 5;
  std::string Memory;
  bool Priority = true;
};

bool Number(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--no-priority") {
      options.Priority = false;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    double number = 0;
    if (option == "--memory") {
      options.Memory = value;
    } else if (!Number(value, number)) {
      return false;
    } else if (option == "--gap") {
      options.GapMs = number;
    } else if (option == "--latency") {
      options.LatencyMs = number;
    } else if (option == "--resolution") {
      options.ResolutionUs = number;
    } else if (option == "--address" && number >= 1 && number <= 255) {
      options.Address = static_cast<int>(number);
    } else {
      return false;
    }
  }
  return true;
}

std::chrono::nanoseconds FromMs(double ms) {
  return std::chrono::nanoseconds(static_cast<long long>(ms * 1e6));
}

LoaderSetup Atmega2560(const Options& options) {
  LoaderSetup setup;
  setup.Address = static_cast<std::uint8_t>(options.Address);
  setup.Signature = 0x1E9801;
  setup.DeviceName = "ATmega2560";
  setup.FlashSize = 262144;
  setup.EepromSize = 4096;
  setup.PageSize = 256;
  setup.Timings.AckGap = FromMs(options.GapMs);
  return setup;
}

// "fifo:50", or "normal" with the reason.
std::string AskPriority(bool wanted) {
  if (!wanted) return "normal (--no-priority)";
  sched_param param{};
  param.sched_priority = 50;
  if (::sched_setscheduler(0, SCHED_FIFO, &param) == 0) return "fifo:50";
  return std::string("normal (SCHED_FIFO refused: ") + std::strerror(errno) + ")";
}

std::string Ms(int count, std::chrono::steady_clock::duration time) {
  if (count == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double, std::milli>(time).count());
  return text;
}

void Print(const PtySoakSession& s) {
  const WirePauses::Shortest& address = s.Pauses.AddressPauses();
  const WirePauses::Shortest& answer = s.Pauses.AnswerPauses();
  std::printf(
      "session=%d bytes_in=%zu bytes_out=%zu frames=%d address_pauses=%d "
      "address_pause_at_most=%s address_pause_at_least=%s address_pauses_short=%d "
      "address_pauses_unproven=%d answer_pauses=%d answer_pause_at_most=%s "
      "answer_pause_at_least=%s answer_pauses_short=%d answer_pauses_unproven=%d "
      "late_reads=%d stale_reads=%d inferred=%d longest_blind=%s unaddressed=%d bad_blocks=%d "
      "dropped_blocks=%d "
      "flash_fnv=%08x\n",
      s.Number, s.BytesIn, s.BytesOut, s.Frames, address.Count,
      Ms(address.Count, address.AtMost).c_str(), Ms(address.Count, address.AtLeast).c_str(),
      address.Under, address.Unproven, answer.Count, Ms(answer.Count, answer.AtMost).c_str(),
      Ms(answer.Count, answer.AtLeast).c_str(), answer.Under, answer.Unproven, s.LateReads,
      s.StaleReads, s.Inferred, Ms(1, s.LongestBlind).c_str(), s.Unaddressed, s.BadBlocks,
      s.DroppedBlocks, s.FlashHash);
  std::fflush(stdout);
}

bool SaveFlash(const std::string& path, const std::vector<std::uint8_t>& flash) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(flash.data()),
            static_cast<std::streamsize>(flash.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: soak_device [--gap MS] [--latency MS] [--resolution US] [--address N] "
                 "[--memory FILE] [--no-priority]\n");
    return 2;
  }
  if (::pipe(stopPipe) < 0) return 1;
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);

  // Before the device's threads start, so that they have the priority too.
  const std::string priority = AskPriority(options.Priority);
  PseudoTerminal terminal;
  PtySoakOptions soak;
  soak.Latency = FromMs(options.LatencyMs);
  soak.Resolution = FromMs(options.ResolutionUs / 1000);
  PtySoakDevice device(terminal, Atmega2560(options), soak);
  std::printf("slave=%s priority=%s\n", terminal.SlavePath().c_str(), priority.c_str());
  std::fflush(stdout);

  bool saved = true;
  device.Run(stopPipe[0], [&](const PtySoakSession& session) {
    if (!options.Memory.empty())
      saved = SaveFlash(options.Memory, device.Device().Flash()) && saved;
    Print(session);
  });
  if (!saved) std::fprintf(stderr, "soak_device: cannot write %s\n", options.Memory.c_str());
  return saved ? 0 : 1;
}
