// Host turnaround on the simulated bus at 115200 baud: from the last byte of a device's
// reply arriving to the first byte of the host's answer leaving, less the pause the
// protocol requires there (4 ms) and the chunk gap the reader waits to close a chunk.
// What remains is the host's own cost: reader wake-up, hand-over to the event loop,
// receiver and handler work, the parity switch and the writer's wake-up.
//
// Two exchanges are timed: a flash write (REPLY_REQUEST frame -> the page block) and a
// flash read (the page block -> the next page request).
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchlink.h"
#include "image/datacontainer.h"
#include "link/transceiver.h"
#include "platform/pause.h"
#include "sim/sharedserialdevice.h"
#include "sim/simbus.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr std::int32_t Baud = 115200;
constexpr std::uint8_t Address = 5;
constexpr int PageSize = 128;
constexpr int Pages = 200;
constexpr std::chrono::milliseconds RequiredPause{4};
constexpr double GoalMicros = 1000;

// Answers as the operations do, with the 4 ms pause before each answer.
class BenchDispatch : public ReplyDispatch {
 public:
  BenchDispatch(Transceiver& transceiver, const DataContainer& image)
      : transceiver_(transceiver), image_(image) {}

  void StartWrite() {
    done_ = false;
    transceiver_.SendCommand(CommandFrame(Address, CMD_WRITE_FLASH, Pages - 1));
  }
  void StartRead() {
    done_ = false;
    page_ = 0;
    RequestPage();
  }
  bool Done() const { return done_; }

  void DispatchFrame(const ReplyFrame& frame) override {
    if (frame.Code == REPLY_REQUEST) {
      Pause(RequiredPause);
      transceiver_.SendBlock(image_.Page(frame.Parameter, PageSize));
    } else if (frame.Code == REPLY_PAGE_FOLLOWS) {
      received_ = 0;
      transceiver_.ListenForData(0);  // the page taken as the line's quiet ends it
    } else {
      done_ = true;
    }
  }
  void DispatchData(const DataContainer& chunk) override {
    received_ += chunk.Length();
    if (received_ < PageSize + 2) return;
    if (++page_ == Pages) {
      transceiver_.StopListening();
      done_ = true;
      return;
    }
    RequestPage();
  }

 private:
  void RequestPage() {
    Pause(RequiredPause);
    transceiver_.SendCommand(CommandFrame(Address, CMD_READ_PAGE, page_));
  }

  Transceiver& transceiver_;
  const DataContainer& image_;
  bool done_ = false;
  int page_ = 0;
  std::uint32_t received_ = 0;
};

struct Burst {
  Clock::time_point End;
  std::size_t Count = 0;
  std::uint8_t Code = 0;  // second byte
};

// Each device burst of the wire log followed by a host character: the host's delay.
std::vector<double> Turnarounds(const std::vector<WireCharacter>& log, bool frames,
                                std::chrono::microseconds gap) {
  std::vector<double> result;
  Burst burst;
  for (const WireCharacter& c : log) {
    if (!c.FromHost) {
      // A pause between device characters starts a new burst (frame, then block).
      if (burst.Count > 0 && c.Start - burst.End > gap) burst = Burst{};
      if (burst.Count == 1) burst.Code = c.Byte;
      ++burst.Count;
      burst.End = c.End;
      continue;
    }
    if (burst.Count > 0) {
      const bool isRequest = burst.Count == 4 && burst.Code == REPLY_REQUEST;
      const bool isBlock = burst.Count == PageSize + 2;
      if ((frames && isRequest) || (!frames && isBlock)) {
        result.push_back(Micros(c.Start - burst.End - RequiredPause - gap).count());
      }
    }
    burst = Burst{};
  }
  return result;
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[index];
}

void Report(const char* what, const std::vector<double>& values) {
  if (values.empty()) {
    std::printf("%-34s no samples\n", what);
    return;
  }
  double sum = 0;
  for (double v : values) sum += v;
  std::printf(
      "%-34s n=%zu  median %7.1f us  mean %7.1f us  p90 %7.1f us  p99 %7.1f us  max %7.1f us  %s\n",
      what, values.size(), Percentile(values, 0.5), sum / static_cast<double>(values.size()),
      Percentile(values, 0.9), Percentile(values, 0.99), Percentile(values, 1.0),
      Percentile(values, 0.5) < GoalMicros ? "(goal < 1000 us: met)" : "(goal < 1000 us: MISSED)");
}

bool RunUntilDone(COMport& port, const BenchDispatch& dispatch) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (!dispatch.Done()) {
    if (Clock::now() > deadline) return false;
    port.WaitProcessingChunks(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);

  LoaderSetup device;
  device.Address = Address;
  device.Signature = 0x1E950F;
  device.FlashSize = 32768;
  device.EepromSize = 1024;
  device.PageSize = PageSize;
  device.Timings.PageWrite = std::chrono::milliseconds(1);  // device time is not timed here
  BenchLink link(device);
  if (!link.Open(Baud)) return 1;
  const auto& bus = link.bus;
  COMport& port = link.port;
  Transceiver& transceiver = link.transceiver;

  DataContainer image(static_cast<std::uint32_t>(Pages * PageSize));
  for (std::uint32_t i = 0; i < image.Capacity(); ++i)
    image.Push(static_cast<std::uint8_t>(i * 7 + 3));
  BenchDispatch dispatch(transceiver, image);
  transceiver.SetReplyDispatch(&dispatch);
  const std::chrono::microseconds gap = port.Device()->ChunkGap();

  bus->ClearWireLog();
  const Clock::time_point writeStart = Clock::now();
  dispatch.StartWrite();
  if (!RunUntilDone(port, dispatch)) {
    std::fprintf(stderr, "flash write did not finish\n");
    return 1;
  }
  bus->WaitQuiet(std::chrono::seconds(5));
  const std::vector<WireCharacter> writeLog = bus->WireLog();

  const Micros writeTime = Clock::now() - writeStart;
  bus->ClearWireLog();
  const Clock::time_point readStart = Clock::now();
  dispatch.StartRead();
  if (!RunUntilDone(port, dispatch)) {
    std::fprintf(stderr, "flash read did not finish\n");
    return 1;
  }
  bus->WaitQuiet(std::chrono::seconds(5));
  const std::vector<WireCharacter> readLog = bus->WireLog();
  const Micros readTime = Clock::now() - readStart;

  std::printf("Host turnaround on the simulated bus, %d baud, %d pages of %d bytes\n", Baud, Pages,
              PageSize);
  std::printf("subtracted: chunk gap %lld us, required pause %lld us\n",
              static_cast<long long>(gap.count()),
              static_cast<long long>(std::chrono::microseconds(RequiredPause).count()));
  std::printf("flash write %.0f ms, flash read %.0f ms\n", writeTime.count() / 1000,
              readTime.count() / 1000);
  Report("request frame -> page block", Turnarounds(writeLog, true, gap));
  Report("page block -> next page request", Turnarounds(readLog, false, gap));
  return 0;
}
