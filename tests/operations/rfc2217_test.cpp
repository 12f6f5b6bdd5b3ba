// Every operation through ser2net, the network device server Debian ships, against the
// simulated loader on a pseudo-terminal, and the same operations on a pseudo-terminal
// directly.
#include <cstdio>

#include "ptybench.h"
#include "ser2netserver.h"
#include "serial/rfc2217device.h"
#include "serial/termiosdevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// ser2net applies MARK and SPACE to a pseudo-terminal, which keeps CMSPAR and PARODD
// but clears PARENB, and then reports no parity: hence "?unchecked-parity".
constexpr const char* Unchecked = "?unchecked-parity";

class OverTheNetwork : public PtyBenchFixture {
 protected:
  Bench local;
  Bench remote;
};

TEST_F(OverTheNetwork, EveryOperationGivesTheSameBytesAsOnTheLocalPort) {
  Ser2netServer server(remote.terminal.SlavePath());
  if (!server.Started()) GTEST_SKIP() << server.Why();

  OpenOn(local.terminal.SlavePath(), std::make_unique<TermiosDevice>());
  const BenchRun direct = RunEverything();
  port.Close();
  OpenOn(server.Name() + Unchecked, std::make_unique<Rfc2217Device>());
  const BenchRun network = RunEverything();
  port.Close();

  EXPECT_EQ(direct.Outcomes, AllComplete());
  EXPECT_EQ(network.Outcomes, AllComplete());
  EXPECT_EQ(network.FlashRead, Erased(flashFile, 1024));
  EXPECT_EQ(network.FlashRead, direct.FlashRead);
  EXPECT_EQ(network.EepromRead, Erased(eepromFile, 128));
  EXPECT_EQ(network.EepromRead, direct.EepromRead);
  for (Bench* bench : {&local, &remote}) {
    bench->peer.Stop();
    EXPECT_EQ(bench->peer.Device().Flash(), Erased(flashFile, 1024));
    EXPECT_EQ(bench->peer.Device().Eeprom(), Erased(eepromFile, 128));
  }
  // Timing is reported, not asserted: a loaded machine stretches either run.
  const auto ms = [](Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  RecordProperty("local_ms", std::to_string(ms(direct.Time)));
  RecordProperty("network_ms", std::to_string(ms(network.Time)));
  std::printf("local %lld ms, through ser2net %lld ms\n", ms(direct.Time), ms(network.Time));
}

TEST_F(OverTheNetwork, AfterTheServerIsKilledTheNextOperationIsAPortErrorAtOnce) {
  Ser2netServer server(remote.terminal.SlavePath());
  if (!server.Started()) GTEST_SKIP() << server.Why();
  const std::string name = server.Name() + Unchecked;
  OpenOn(name, std::make_unique<Rfc2217Device>());
  ASSERT_TRUE(IdentifyBench());
  server.Kill();
  // The reader sees the connection end; give it a moment, as an operator would.
  ProcessEventsFor(std::chrono::milliseconds(200));
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(Run(&DeviceOperations::ReadFlashButtonClick), Outcome::PortError);
  // Far below the 8 s watchdog, whose end would be "Time overflow".
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{"Port " + name + " error."});
  const std::string where = server.Name().substr(std::string("rfc2217://").size());
  EXPECT_EQ(port.LastError, "The server at " + where + " closed the connection.");
}

TEST_F(OverTheNetwork, AServerKilledDuringAReadEndsItAsAPortErrorNotATimeOut) {
  Ser2netServer server(remote.terminal.SlavePath());
  if (!server.Started()) GTEST_SKIP() << server.Why();
  const std::string name = server.Name() + Unchecked;
  OpenOn(name, std::make_unique<Rfc2217Device>());
  ASSERT_TRUE(IdentifyBench());
  shell.ClearEvents();
  ops.ReadFlashButtonClick();
  // The device's 50 ms gap before each page keeps the read going for most of a second:
  // the server dies while the host waits for a page.
  ASSERT_TRUE(ProcessEventsUntil([&] { return shell.Of("SetProgress").size() >= 2; }));
  ASSERT_FALSE(shell.Ended().has_value());
  server.Kill();
  EXPECT_TRUE(RunUntilEnded());
  // The watchdog's end would be "Time overflow" and Outcome::TimedOut.
  EXPECT_EQ(shell.Ended(), Outcome::PortError);
  EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{"Port " + name + " error."});
}

}  // namespace
