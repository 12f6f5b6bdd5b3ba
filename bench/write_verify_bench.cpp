// A full ATmega328P flash (32 KB, 128-byte pages) written and then verified through the
// device operations on the simulated bus at 115200 baud, with the device's real times
// (9 ms to erase and write a page, the gap between an announcement and its page).
//
// The floor is what the line, the protocol and the device allow: the wire time of every
// character the protocol requires (11 bits each at the exact baud rate, not rounded to
// the port's whole microseconds), the pauses it requires (4 ms after each address byte,
// 100 ms after the signature query, 10 ms before the write command, 4 ms before each
// block and each page request) and the device's own times (page writes, announcement
// gaps). The characters on the wire log must be exactly those the protocol requires. The
// time above the floor is the host's own: the gaps on the wire beyond the pauses, after
// the device's bursts and after address bytes.
//
// Exits 0 when the goal is met, 1 when an operation fails, the wire log differs from the
// protocol or the goal is missed; with --report a missed goal is shown but exits 0, and
// the short form of floor_matrix_bench follows (about 10 s).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "benchlink.h"
#include "floormatrix.h"
#include "image/datacontainer.h"
#include "image/sourceimage.h"
#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "sim/simbus.h"
#include "unattendedshell.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr std::int32_t Baud = 115200;
constexpr std::uint8_t Address = 5;
constexpr std::uint32_t Signature328P = 0x1E950F;
constexpr std::int32_t FlashSize = 32768;
constexpr std::int32_t PageSize = 128;
constexpr int Pages = FlashSize / PageSize;
constexpr double Goal = 1.03;
constexpr int BitsPerCharacter = 11;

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

// The characters the protocol puts on the line, by sender.
struct LineCharacters {
  int Host = 0;
  int Device = 0;
  int Total() const { return Host + Device; }
};
// The signature query: the host's frame and the device's reply, which travels inside the
// 100 ms wait that follows the query.
constexpr int HiddenCharacters = FrameBytes;
// A flash write: the query, the write command, per page the device's request frame and
// the page with its two checksum bytes, and the done frame.
constexpr LineCharacters WriteCharacters{FrameBytes + FrameBytes + Pages * (PageSize + 2),
                                         FrameBytes + Pages* FrameBytes + FrameBytes};
// A flash verify: the query, and per page the host's request, the device's announcement
// and the page with its two checksum bytes.
constexpr LineCharacters VerifyCharacters{FrameBytes + Pages * FrameBytes,
                                          FrameBytes + Pages*(FrameBytes + PageSize + 2)};

bool RunUntilEnded(UnattendedShell& shell) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (shell.Ended()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(std::chrono::seconds(120), &loop, &QEventLoop::quit);
  if (!shell.Ended()) loop.exec();
  return shell.Ended().has_value();
}

// Where the time of one operation went, from its wire log.
struct Account {
  double measured = 0;         // click to the operation's end
  double wire = 0;             // every character on the line
  double pauses = 0;           // the host pauses the protocol requires
  double device = 0;           // the device's page writes and announcement gaps
  std::size_t characters = 0;  // as the protocol requires them
  std::size_t hidden = 0;      // ... of which this many travel inside a pause
  std::size_t answered = 0;    // device bursts that the host answered
  // Beyond the pause the protocol asks there: from a device burst's last character to
  // the host's answer, and from an address byte's end to the command byte after it.
  double afterDevice = 0;
  double afterAddress = 0;
  std::size_t answerGaps = 0;
  std::size_t addresses = 0;
  double Floor() const { return wire + pauses + device; }
};

// The wire time of the protocol's characters, less those that travel inside a pause of
// the floor; and the device bursts the host answers (a host character follows them),
// from the wire log. False, with the reason said, when the log holds other characters
// than the protocol requires.
bool CountLine(const char* what, const std::vector<WireCharacter>& log,
               const LineCharacters& required, double characterMs, Account& account) {
  LineCharacters seen;
  for (const WireCharacter& character : log) ++(character.FromHost ? seen.Host : seen.Device);
  if (seen.Host != required.Host || seen.Device != required.Device) {
    std::fprintf(stderr,
                 "%s: %d host and %d device characters on the wire, the protocol requires %d "
                 "and %d\n",
                 what, seen.Host, seen.Device, required.Host, required.Device);
    return false;
  }
  account.characters = static_cast<std::size_t>(required.Total());
  account.hidden = HiddenCharacters;
  account.wire = static_cast<double>(account.characters - account.hidden) * characterMs;
  const auto gapMs = [&](std::size_t i) { return Millis(log[i].Start - log[i - 1].End).count(); };
  bool signatureReply = true;  // followed by the waits after the query, not by a 4 ms pause
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (log[i].FromHost && !log[i - 1].FromHost) {
      ++account.answered;
      if (!std::exchange(signatureReply, false)) {
        ++account.answerGaps;
        account.afterDevice += gapMs(i) - BlockPause.count();
      }
    } else if (log[i].FromHost && log[i - 1].FromHost && log[i - 1].NinthBit) {
      ++account.addresses;
      account.afterAddress += gapMs(i) - AddressPause.count();
    }
  }
  return true;
}

void Print(const char* what, const Account& a) {
  const double floor = a.Floor();
  const double above = a.measured - floor;
  std::printf("%-7s measured %9.1f ms  floor %9.1f ms  ratio %.4f\n", what, a.measured, floor,
              a.measured / floor);
  std::printf(
      "        floor = wire %.1f ms (%zu characters, %zu of them inside a pause) + pauses %.1f ms "
      "+ device %.1f ms\n",
      a.wire, a.characters, a.hidden, a.pauses, a.device);
  std::printf("        above the floor %.1f ms (%.3f ms per answer)\n", above,
              a.answered ? above / static_cast<double>(a.answered) : 0.0);
  std::printf(
      "        on the wire: %.1f ms from device bursts to the host's answers beyond the 4 ms "
      "(%.3f ms each), %.1f ms after address bytes beyond the 4 ms (%.3f ms each)\n",
      a.afterDevice, a.answerGaps ? a.afterDevice / static_cast<double>(a.answerGaps) : 0.0,
      a.afterAddress, a.addresses ? a.afterAddress / static_cast<double>(a.addresses) : 0.0);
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
  const auto characterTime = std::chrono::nanoseconds(BitsPerCharacter * 1'000'000'000LL / Baud);
  const auto ackGap =
      std::max<std::chrono::nanoseconds>(MinimumAckGap, AckGapCharacters * characterTime);
  loader.Timings.AckGap = ackGap;
  BenchLink link(loader);
  if (!link.Open(Baud)) return 1;
  const auto& bus = link.bus;
  COMport& port = link.port;
  Transceiver& transceiver = link.transceiver;
  // The exact time of a character: the port's own figure is rounded up to whole
  // microseconds, which would lift the floor.
  const double characterMs = BitsPerCharacter * 1000.0 / Baud;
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
  // The image as the Intel HEX file a user opens would hold it.
  TextLines lines;
  image.SaveHex(lines);
  std::string file = ":020000020000FC\r\n";
  for (const std::string& line : lines) file += line + "\r\n";
  state.Source = ReadSourceImage(file, SourceFormat::IntelHex);
  state.FlashFileLoaded = true;

  UnattendedShell shell(transceiver);
  shell.OnError = [](const std::string& text) {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  };
  DeviceOperations ops(state, transceiver, shell);

  // Write.
  bus->ClearWireLog();
  Clock::time_point start = Clock::now();
  ops.WriteFlashButtonClick();
  if (!RunUntilEnded(shell) || shell.Ended() != Outcome::Complete) {
    std::fprintf(stderr, "flash write failed: %s\n", shell.Status().c_str());
    return 1;
  }
  Account write;
  write.measured = Millis(Clock::now() - start).count();
  if (!CountLine("flash write", bus->WireLog(), WriteCharacters, characterMs, write)) return 1;
  write.pauses = 2 * AddressPause.count() + SignatureWait.count() + StartPause.count() +
                 Pages * BlockPause.count();
  write.device = Pages * Millis(PageWrite).count();
  if (bus->Flash(Address) != std::vector<std::uint8_t>(image.Data(), image.Data() + FlashSize)) {
    std::fprintf(stderr, "flash write: device memory differs from the image\n");
    return 1;
  }

  // Verify.
  shell.ClearEnded();
  bus->WaitQuiet(std::chrono::seconds(5));
  bus->ClearWireLog();
  start = Clock::now();
  ops.VerifyFlashButtonClick();
  if (!RunUntilEnded(shell) || shell.Ended() != Outcome::Complete) {
    std::fprintf(stderr, "flash verify failed: %s\n", shell.Status().c_str());
    return 1;
  }
  Account verify;
  verify.measured = Millis(Clock::now() - start).count();
  if (!CountLine("flash verify", bus->WireLog(), VerifyCharacters, characterMs, verify)) return 1;
  verify.pauses =
      (1 + Pages) * AddressPause.count() + SignatureWait.count() + Pages * RequestPause.count();
  verify.device = Pages * ackGapMs;

  Account total;
  total.measured = write.measured + verify.measured;
  total.wire = write.wire + verify.wire;
  total.pauses = write.pauses + verify.pauses;
  total.device = write.device + verify.device;
  total.characters = write.characters + verify.characters;
  total.hidden = write.hidden + verify.hidden;
  total.answered = write.answered + verify.answered;
  total.afterDevice = write.afterDevice + verify.afterDevice;
  total.afterAddress = write.afterAddress + verify.afterAddress;
  total.addresses = write.addresses + verify.addresses;
  total.answerGaps = write.answerGaps + verify.answerGaps;

  std::printf(
      "Write and verify of a full ATmega328P flash (%d pages of %d bytes) on the simulated bus, %d "
      "baud\n",
      Pages, PageSize, Baud);
  std::printf(
      "character %.4f ms, chunk gap %.3f ms, announcement gap %.3f ms, page write %.1f ms\n",
      characterMs, chunkGapMs, ackGapMs, Millis(PageWrite).count());
  Print("write", write);
  Print("verify", verify);
  Print("total", total);
  const double ratio = total.measured / total.Floor();
  std::printf("goal: within %.0f%% of the floor: %s (%.2f%% above)\n", (Goal - 1) * 100,
              ratio <= Goal ? "met" : "MISSED", (ratio - 1) * 100);
  port.Close();
  // --report: a missed goal is shown but does not fail, for machines whose load we do not
  // control (CI); a failed operation or a wrong character count still does. It adds the
  // short form of the floor matrix (floor_matrix_bench --short): the adapter settings,
  // with the wake-up latency held low where the machine allows it and as it idles.
  const bool reportOnly = argc > 1 && std::string(argv[1]) == "--report";
  if (reportOnly) {
    for (const bool idleAsIs : {false, true}) {
      std::printf("\n");
      if (!RunFloorMatrix(FloorMatrixOptions{.Short = true, .IdleAsIs = idleAsIs})) return 1;
    }
  }
  return ratio <= Goal || reportOnly ? 0 : 1;
}
