// Adapters that give back every byte the host sends: every operation completes when the
// host is told so (Echo=1, --echo), on the simulated bus and on a pseudo-terminal.
#include "ptybench.h"
#include "serial/termiosdevice.h"
#include "sim/sharedserialdevice.h"

namespace {

LineOptions WithEcho() {
  LineOptions options;
  options.Echo = true;
  return options;
}

class EchoingAdapter : public PtyBenchFixture {};

TEST_F(EchoingAdapter, OnTheSimulatedBusEveryOperationCompletes) {
  auto bus = std::make_shared<SimBus>(SimBusOptions{0.1, true});
  bus->AddDevice(BenchDevice());
  port.SetLineOptions(WithEcho());
  OpenOn("sim:bench", ShareSerialDevice(bus));
  const BenchRun run = RunEverything();
  EXPECT_EQ(run.Outcomes, AllComplete());
  EXPECT_EQ(run.FlashRead, Erased(flashFile, 1024));
  EXPECT_EQ(run.EepromRead, Erased(eepromFile, 128));
  EXPECT_EQ(bus->Flash(BenchAddress), Erased(flashFile, 1024));
  EXPECT_EQ(bus->Eeprom(BenchAddress), Erased(eepromFile, 128));
}

TEST_F(EchoingAdapter, OnAPseudoTerminalEveryOperationCompletes) {
  Bench bench(true);
  port.SetLineOptions(WithEcho());
  OpenOn(bench.terminal.SlavePath(), std::make_unique<TermiosDevice>());
  const BenchRun run = RunEverything();
  port.Close();
  EXPECT_EQ(run.Outcomes, AllComplete());
  EXPECT_EQ(run.FlashRead, Erased(flashFile, 1024));
  EXPECT_EQ(run.EepromRead, Erased(eepromFile, 128));
  bench.peer.Stop();
  EXPECT_EQ(bench.peer.Device().Flash(), Erased(flashFile, 1024));
}

// Without Echo the host takes its own command for the answer: a read fails.
TEST_F(EchoingAdapter, WithoutEchoAReadIsAProtocolError) {
  auto bus = std::make_shared<SimBus>(SimBusOptions{0.1, true});
  bus->AddDevice(BenchDevice());
  OpenOn("sim:bench", ShareSerialDevice(bus));
  ASSERT_TRUE(IdentifyBench());
  EXPECT_EQ(Run(&DeviceOperations::ReadEEPButtonClick), Outcome::ProtocolError);
}

}  // namespace
