// The simulated bus's own cost: the CPU time its calls take while the window's flash
// write puts a full ATmega2560 image (256 KB) onto the example bus (examples/bus.cfg:
// three devices at 115200 baud behind the USB adapter model, 16 ms latency timer, low
// latency granted), as someone trying the program does. The bus has no thread of its
// own: it runs inside the port's reader (a read that waits) and writer (a write, a drain).
// What its calls cost in those threads, and how often they slept, is the bus's share;
// the rest of the process is the host.
//
// Reported, not enforced: prints the figures and whether the bus stayed under 3 % of a
// core. Exits 1 only when the write fails or the device's memory differs from the image.
// Usage: bus_cpu_bench [BUS_FILE]   (default: the example bus of the source tree)
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "benchoperation.h"
#include "link/comport.h"
#include "link/transceiver.h"
#include "metereddevice.h"
#include "sim/simbus.h"

namespace {

constexpr std::uint8_t Address = 42;  // the example bus's ATmega2560
constexpr std::int32_t Baud = 115200;
constexpr double GoalPercent = 3.0;

using Millis = std::chrono::duration<double, std::milli>;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::string busFile = argc > 1 ? argv[1] : TARVELIN_EXAMPLE_BUS;

  auto bus = std::make_shared<SimBus>();
  MeteredDevice* meter = nullptr;
  COMport port;
  MeterPortDevice(port, bus, meter);
  Transceiver transceiver(port);
  transceiver.StopListening();
  if (!transceiver.Open("sim:" + busFile, Baud)) {
    std::fprintf(stderr, "the bus %s does not open: %s\n", busFile.c_str(),
                 bus->LastError().c_str());
    return 1;
  }
  OperationBench bench(transceiver, ATmega2560, Address, ATmega2560.FlashSize);

  meter->Reset();
  const auto cpuBefore = ProcessCpu();
  OperationBench::Millis wall{};
  if (!bench.Run(BenchOperation::Write, wall)) return 1;
  const DeviceMeter used = meter->Meter();
  const Millis process = ProcessCpu() - cpuBefore;
  if (bus->Flash(Address) != bench.Image()) {
    std::fprintf(stderr, "the device's flash differs from the image\n");
    return 1;
  }
  port.Close();

  const Millis busCpu = used.Cpu;
  const double busPercent = 100.0 * busCpu.count() / wall.count();
  std::printf("Flash write of %d KB to the ATmega2560 (address %u) on %s, %d baud\n",
              ATmega2560.FlashSize / 1024, static_cast<unsigned>(Address), busFile.c_str(), Baud);
  std::printf("%s\n", port.LineNote.empty() ? "no low latency" : port.LineNote.c_str());
  std::printf("write            %9.1f ms\n", wall.count());
  std::printf("bus calls        %9ld, of which %ld slept\n", used.Calls, used.WakeUps);
  std::printf("bus CPU          %9.1f ms  %5.2f %% of a core\n", busCpu.count(), busPercent);
  std::printf("process CPU      %9.1f ms  %5.2f %% of a core (the host and the bus)\n",
              process.count(), 100.0 * process.count() / wall.count());
  std::printf("goal: the bus under %.0f %% of a core: %s\n", GoalPercent,
              busPercent < GoalPercent ? "met" : "MISSED");
  return 0;
}
