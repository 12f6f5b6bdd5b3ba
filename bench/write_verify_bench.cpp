// A full ATmega328P flash (32 KB, 128-byte pages) written and then verified through the
// device operations on the simulated bus at 115200 baud, with the device's real times
// (9 ms to erase and write a page, the gap between an announcement and its page).
//
// The floor is what the line, the protocol and the device allow: the wire time of every
// character (11 bits), the pauses the protocol requires (4 ms after each address byte,
// 100 ms after the signature query, 10 ms before the write command, 4 ms before each
// block and each page request) and the device's own times (page writes, announcement
// gaps). The time above the floor is split from the wire log into the reader's chunk
// gap (the quiet time that closes a chunk) and the host's own turnaround.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "benchlink.h"
#include "image/datacontainer.h"
#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "operations/shell.h"
#include "sim/simbus.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr std::int32_t Baud = 115200;
constexpr std::uint8_t Address = 5;
constexpr std::uint32_t Signature328P = 0x1E950F;
constexpr std::int32_t FlashSize = 32768;
constexpr std::int32_t PageSize = 128;
constexpr int Pages = FlashSize / PageSize;
constexpr double Goal = 1.05;

constexpr Millis AddressPause{4};
constexpr Millis SignatureWait{100};
constexpr Millis StartPause{10};
constexpr Millis BlockPause{4};
constexpr Millis RequestPause{4};
// The device's times: set on the simulated loader from here, so the floor always
// counts the times the device really takes.
constexpr std::chrono::milliseconds PageWrite{9};
constexpr std::chrono::milliseconds MinimumAckGap{2};
constexpr int AckGapCharacters = 6;

// A shell that answers Yes and remembers how the operation ended.
class BenchShell : public Shell {
 public:
  void ShowError(const std::string& text) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
  bool AskYesNo(const std::string&) override { return true; }
  void SetLamp(std::uint8_t) override {}
  void DisableCommands() override {}
  void RestoreControls() override { transceiver->StopListening(); }
  void SetStatusText(const std::string& text) override { status = text; }
  void SetProgressMaximum(int) override {}
  void SetProgress(int) override {}
  void ShowDeviceText(const std::string&) override {}
  void SetSaveDialog(const std::string&, const std::string&) override {}
  bool SaveReadData() override { return true; }
  void Beep() override {}
  void OperationEnded(Outcome outcome) override {
    ended = true;
    result = outcome;
  }

  Transceiver* transceiver = nullptr;
  bool ended = false;
  Outcome result = Outcome::Complete;
  std::string status;
};

bool RunUntilEnded(BenchShell& shell) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (shell.ended) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(std::chrono::seconds(120), &loop, &QEventLoop::quit);
  if (!shell.ended) loop.exec();
  return shell.ended;
}

// Where the time of one operation went, from its wire log.
struct Account {
  double measured = 0;   // click to the operation's end
  double wire = 0;       // every character on the line
  double pauses = 0;     // the host pauses the protocol requires
  double device = 0;     // the device's page writes and announcement gaps
  double chunkGaps = 0;  // the reader's quiet time after each device burst the host answers
  std::size_t characters = 0;
  std::size_t answered = 0;  // device bursts that the host answered
  double Floor() const { return wire + pauses + device; }
};

// Counts the characters and the device bursts the host answers (a host character
// follows them).
void CountLine(const std::vector<WireCharacter>& log, Account& account, double characterMs) {
  account.characters = log.size();
  account.wire = static_cast<double>(log.size()) * characterMs;
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (log[i].FromHost && !log[i - 1].FromHost) ++account.answered;
  }
}

void Print(const char* what, const Account& a, double chunkGapMs) {
  const double floor = a.Floor();
  const double above = a.measured - floor;
  const double host = above - static_cast<double>(a.answered) * chunkGapMs;
  std::printf("%-7s measured %9.1f ms  floor %9.1f ms  ratio %.4f\n", what, a.measured, floor,
              a.measured / floor);
  std::printf("        floor = wire %.1f ms (%zu characters) + pauses %.1f ms + device %.1f ms\n",
              a.wire, a.characters, a.pauses, a.device);
  std::printf(
      "        above the floor %.1f ms: chunk gaps %.1f ms (%zu x %.3f ms), host turnaround and "
      "pause "
      "overshoot %.1f ms (%.3f ms per answer)\n",
      above, static_cast<double>(a.answered) * chunkGapMs, a.answered, chunkGapMs, host,
      a.answered ? host / static_cast<double>(a.answered) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);

  LoaderSetup loader;
  loader.Address = Address;
  loader.Signature = Signature328P;
  loader.DeviceName = "ATmega328P";
  loader.FlashSize = FlashSize;
  loader.EepromSize = 1024;
  loader.PageSize = PageSize;
  loader.Timings.PageWrite = PageWrite;
  const auto characterTime = std::chrono::nanoseconds(11'000'000'000LL / Baud);
  const auto ackGap =
      std::max<std::chrono::nanoseconds>(MinimumAckGap, AckGapCharacters * characterTime);
  loader.Timings.AckGap = ackGap;
  BenchLink link(loader);
  if (!link.Open(Baud)) return 1;
  const auto& bus = link.bus;
  COMport& port = link.port;
  Transceiver& transceiver = link.transceiver;
  const double characterMs = Millis(port.Device()->CharacterTime()).count();
  const double chunkGapMs = Millis(port.Device()->ChunkGap()).count();
  const double ackGapMs = Millis(ackGap).count();

  ProgramState state;
  state.CurrentDevice.Sig = Signature((std::uint32_t{Address} << 24) | Signature328P);
  state.CurrentDevice.DeviceName = "ATmega328P";
  state.CurrentDevice.FlashSize = FlashSize;
  state.CurrentDevice.EepromSize = 1024;
  state.CurrentDevice.PageSize = PageSize;
  state.Connected = true;
  DataContainer image(static_cast<std::uint32_t>(FlashSize));
  std::uint32_t x = 12345;
  for (int i = 0; i < FlashSize; ++i) {
    x = x * 1103515245u + 12345u;
    image.Push(static_cast<std::uint8_t>(x >> 16));
  }
  image.SaveHex(state.SourceLines);
  state.SourceLines.insert(state.SourceLines.begin(), ":020000020000FC");
  state.FlashFileLoaded = true;

  BenchShell shell;
  shell.transceiver = &transceiver;
  DeviceOperations ops(state, transceiver, shell);

  // Write.
  bus->ClearWireLog();
  Clock::time_point start = Clock::now();
  ops.WriteFlashButtonClick();
  if (!RunUntilEnded(shell) || shell.result != Outcome::Complete) {
    std::fprintf(stderr, "flash write failed: %s\n", shell.status.c_str());
    return 1;
  }
  Account write;
  write.measured = Millis(Clock::now() - start).count();
  CountLine(bus->WireLog(), write, characterMs);
  write.pauses = 2 * AddressPause.count() + SignatureWait.count() + StartPause.count() +
                 Pages * BlockPause.count();
  write.device = Pages * Millis(PageWrite).count();
  if (bus->Flash(Address) != std::vector<std::uint8_t>(image.Data(), image.Data() + FlashSize)) {
    std::fprintf(stderr, "flash write: device memory differs from the image\n");
    return 1;
  }

  // Verify.
  shell.ended = false;
  bus->WaitQuiet(std::chrono::seconds(5));
  bus->ClearWireLog();
  start = Clock::now();
  ops.VerifyFlashButtonClick();
  if (!RunUntilEnded(shell) || shell.result != Outcome::Complete) {
    std::fprintf(stderr, "flash verify failed: %s\n", shell.status.c_str());
    return 1;
  }
  Account verify;
  verify.measured = Millis(Clock::now() - start).count();
  CountLine(bus->WireLog(), verify, characterMs);
  verify.pauses =
      (1 + Pages) * AddressPause.count() + SignatureWait.count() + Pages * RequestPause.count();
  verify.device = Pages * ackGapMs;

  Account total;
  total.measured = write.measured + verify.measured;
  total.wire = write.wire + verify.wire;
  total.pauses = write.pauses + verify.pauses;
  total.device = write.device + verify.device;
  total.characters = write.characters + verify.characters;
  total.answered = write.answered + verify.answered;

  std::printf(
      "Write and verify of a full ATmega328P flash (%d pages of %d bytes) on the simulated bus, %d "
      "baud\n",
      Pages, PageSize, Baud);
  std::printf(
      "character %.4f ms, chunk gap %.3f ms, announcement gap %.3f ms, page write %.1f ms\n",
      characterMs, chunkGapMs, ackGapMs, Millis(PageWrite).count());
  Print("write", write, chunkGapMs);
  Print("verify", verify, chunkGapMs);
  Print("total", total, chunkGapMs);
  const double ratio = total.measured / total.Floor();
  std::printf("goal: within %.0f%% of the floor: %s (%.2f%% above)\n", (Goal - 1) * 100,
              ratio <= Goal ? "met" : "MISSED", (ratio - 1) * 100);
  port.Close();
  return 0;
}
