/*
 * Sets the time of flash operations on a simulated bus beside two computed times: the floor with
 * no adapter and the best possible behind the row's adapter. The options become a list of rows;
 * each row gets a bus, port, transceiver and image of its own and runs write, verify and read in
 * that order, since the later two rely on what the write left in the device. The same device times
 * go to the simulated loader and to the computation, so the ratios compare like with like. An
 * operation gets its table line only when the wire carried as many characters as the computed run.
 */
#include "floormatrix.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "benchoperation.h"
#include "idealhost.h"
#include "link/comport.h"
#include "link/transceiver.h"
#include "metereddevice.h"
#include "sim/simbus.h"
#include "wakelatency.h"
#include "wirelosses.h"

namespace {

using namespace std::chrono_literals;
using Millis = std::chrono::duration<double, std::milli>;

constexpr std::uint8_t Address = 5;
constexpr std::size_t AdapterPacket = 62;
constexpr std::chrono::milliseconds FactoryLatency{16};
constexpr std::chrono::milliseconds LowLatencyTimer{1};
constexpr int ShortPages = 64;
constexpr int SlowRatePages = 32;
constexpr long SlowRate = 9600;

struct AdapterSetting {
  const char* Name;
  std::chrono::milliseconds Latency;
  bool LowLatency;
  // The timer the host meets: the factory one, or 1 ms once low latency is granted.
  std::chrono::nanoseconds Timer() const {
    return LowLatency ? std::chrono::nanoseconds(LowLatencyTimer) : Latency;
  }
};
constexpr AdapterSetting Adapters[] = {
    {"none", 0ms, false}, {"16 ms", FactoryLatency, false}, {"16 ms+LL", FactoryLatency, true}};

struct Row {
  const BenchModel* Model;
  long Baud;
  AdapterSetting Adapter;
  int Pages;  // covered by write and verify
  bool WithRead;
};

// Short fixes the list at three rows and ignores the other filters. Otherwise two models, three
// rates and three adapters give up to 18 rows.
std::vector<Row> Rows(const FloorMatrixOptions& options) {
  std::vector<Row> rows;
  if (options.Short) {
    for (const AdapterSetting& adapter : Adapters)
      rows.push_back({&ATmega328P, 1'000'000, adapter, ShortPages, false});
    return rows;
  }
  for (const BenchModel* model : {&ATmega328P, &ATmega2560}) {
    if (options.OnlyModel && std::strcmp(options.OnlyModel, model->Name) != 0) continue;
    for (long baud : {SlowRate, 115200L, 1'000'000L}) {
      if (options.OnlyBaud != 0 && options.OnlyBaud != baud) continue;
      // A read covers the whole flash however few pages are written, so the slow rate drops it
      // along with most of the pages unless Full is set.
      const bool whole = options.Full || baud != SlowRate;
      for (const AdapterSetting& adapter : Adapters)
        rows.push_back({model, baud, adapter, whole ? model->Pages() : SlowRatePages, whole});
    }
  }
  return rows;
}

// At 9600 baud six characters of 11 bits take 6.875 ms, which becomes the gap; at 115200 they take
// about 0.57 ms, so the 2 ms minimum applies.
DeviceTimes TimesAt(long baud) {
  DeviceTimes times;
  // The loader's own default: 6 character times, at least 2 ms; set explicitly on the
  // device so that the floor counts what it really waits.
  times.AckGap = std::max(2.0, 6 * 11e3 / static_cast<double>(baud));
  return times;
}

LoaderSetup Loader(const BenchModel& model, const DeviceTimes& times) {
  LoaderSetup loader;
  loader.Address = Address;
  loader.Signature = model.Signature;
  loader.DeviceName = model.Name;
  loader.FlashSize = static_cast<std::size_t>(model.FlashSize);
  loader.EepromSize = static_cast<std::size_t>(model.EepromSize);
  loader.PageSize = static_cast<std::size_t>(model.PageSize);
  // The cast is required: a duration in fractional milliseconds does not convert implicitly to
  // whole nanoseconds.
  loader.Timings.PageWrite = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double, std::milli>(times.PageWrite));
  loader.Timings.AckGap = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double, std::milli>(times.AckGap));
  return loader;
}

// Compares counts, not values, so a repeated frame fails the row even if the operation completed.
// Reading all 1024 pages of an ATmega2560 takes 4 + 1024 * 4 = 4100 host characters and 4 + 1024 *
// (4 + 258) = 268,292 from the device.
bool SameCharacters(const char* what, const std::vector<WireCharacter>& log,
                    const IdealRun& floor) {
  long host = 0;
  long device = 0;
  for (const WireCharacter& c : log) ++(c.FromHost ? host : device);
  if (host == floor.HostCharacters && device == floor.DeviceCharacters) return true;
  std::fprintf(
      stderr,
      "%s: %ld host and %ld device characters on the line, the protocol requires %ld and %ld\n",
      what, host, device, floor.HostCharacters, floor.DeviceCharacters);
  return false;
}

void PrintLosses(const std::vector<WireCharacter>& log, const ProtocolPauses& pauses) {
  using Micros = std::chrono::duration<double, std::micro>;
  const auto us = [](double ms) {
    return std::chrono::microseconds(static_cast<long long>(ms * 1000));
  };
  const WireLosses losses = MeasureWireLosses(log, us(pauses.Address), us(pauses.Block));
  // With no gaps of a kind the mean is 0, not a division by zero.
  const auto mean = [](Micros total, int count) { return count > 0 ? total.count() / count : 0.0; };
  std::printf(
      "    losses: address %.1f us x %d, answer %.1f us x %d; within sends %.0f us, between "
      "sends %.0f us in all\n",
      mean(losses.Address, losses.Addresses), losses.Addresses, mean(losses.Answer, losses.Answers),
      losses.Answers, losses.Within.count(), losses.BetweenSends.count());
}

// Returns false if anything in the row failed, yet a failed operation does not keep the next ones
// from running.
bool RunRow(const Row& row, bool withLosses) {
  const DeviceTimes times = TimesAt(row.Baud);
  const ProtocolPauses pauses;
  auto bus = std::make_shared<SimBus>(SimBusOptions{.TimeScale = 1.0,
                                                    .AdapterLatency = row.Adapter.Latency,
                                                    .AdapterPacket = AdapterPacket,
                                                    .AdapterLowLatency = row.Adapter.LowLatency});
  bus->AddDevice(Loader(*row.Model, times));
  bus->SetWireLogLimit(1 << 21);
  // Stays null until the port opens and the device factory points it at the meter, so it is used
  // only after Open has succeeded.
  MeteredDevice* meter = nullptr;
  COMport port;
  MeterPortDevice(port, bus, meter);
  Transceiver transceiver(port);
  transceiver.StopListening();
  if (!transceiver.Open("sim:matrix", static_cast<std::int32_t>(row.Baud))) return false;
  OperationBench bench(transceiver, *row.Model, Address, row.Pages * row.Model->PageSize);

  bool ok = true;
  for (BenchOperation operation :
       {BenchOperation::Write, BenchOperation::Verify, BenchOperation::Read}) {
    if (operation == BenchOperation::Read && !row.WithRead) continue;
    const int pages = operation == BenchOperation::Read ? row.Model->Pages() : row.Pages;
    // Latency 0 leaves the adapter out, which gives the floor. The next call uses the timer the
    // host meets, 1 ms and not 16 once low latency is granted.
    const IdealRun floor = IdealHost(operation, *row.Model, pages, row.Baud, pauses, times, {}, 0);
    const IdealRun best = IdealHostAveraged(operation, *row.Model, pages, row.Baud, pauses, times,
                                            row.Adapter.Timer(), AdapterPacket);
    // Trailing characters of the previous operation must be off the line before the log is
    // cleared, or they would count against this one.
    bus->WaitQuiet(std::chrono::seconds(5));
    bus->ClearWireLog();
    meter->Reset();
    const auto cpu = ProcessCpu();
    OperationBench::Millis measured{};
    std::string what = std::string(row.Model->Name) + " " + std::to_string(row.Baud) + " " +
                       row.Adapter.Name + " " + OperationName(operation);
    // A failed run is not compared, as its log may hold only part of an operation.
    if (!bench.Run(operation, measured) || !SameCharacters(what.c_str(), bus->WireLog(), floor)) {
      ok = false;
      continue;
    }
    const Millis process = ProcessCpu() - cpu;
    const Millis busCpu = meter->Meter().Cpu;
    std::printf("%-10s %7ld  %-8s  %-6s %5d  %10.1f %10.1f %7.4f %10.1f %7.4f %8.1f %8.1f\n",
                row.Model->Name, row.Baud, row.Adapter.Name, OperationName(operation), pages,
                measured.count(), floor.Ms, measured.count() / floor.Ms, best.Ms,
                measured.count() / best.Ms, process.count(), busCpu.count());
    if (withLosses) PrintLosses(bus->WireLog(), pauses);
    // Shows each line as soon as it is measured, also when the output goes to a file or a pipe.
    std::fflush(stdout);
  }
  // The length test comes first because std::equal reads as many bytes from the read data as the
  // image has. Rows with a read also write the whole flash, so the comparison covers all of it.
  if (row.WithRead && bench.ReadData().Length() >= bench.Image().size() &&
      !std::equal(bench.Image().begin(), bench.Image().end(), bench.ReadData().Data())) {
    std::fprintf(stderr, "%s %ld: the flash read back differs from the image written\n",
                 row.Model->Name, row.Baud);
    ok = false;
  }
  port.Close();
  return ok;
}

}  // namespace

bool RunFloorMatrix(const FloorMatrixOptions& options) {
  // Lives to the end of the function, so what it holds covers the sleep measurement below and
  // every row.
  const LowWakeLatency wakeLatency(!options.IdleAsIs);
  std::printf(
      "Host time against the floor on the simulated bus (real time scale); adapter: the USB "
      "model's latency timer, LL: low latency granted (1 ms)\n");
  std::printf("Wake-up latency %s; a 4 ms sleep ends %lld us late (median)\n",
              wakeLatency.Held() ? "held low (/dev/cpu_dma_latency 0)" : "as the machine idles",
              static_cast<long long>(MedianSleepOvershoot().count()));
  std::printf("%-10s %7s  %-8s  %-6s %5s  %10s %10s %7s %10s %7s %8s %8s\n", "model", "baud",
              "adapter", "op", "pages", "host ms", "floor ms", "x floor", "best ms", "x best",
              "CPU ms", "bus ms");
  bool ok = true;
  // RunRow stands left of the && so that a failed row does not stop the ones after it.
  for (const Row& row : Rows(options)) ok = RunRow(row, options.Losses) && ok;
  return ok;
}
