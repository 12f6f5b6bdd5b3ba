// Every operation through ser2net, the network device server Debian ships, against the
// simulated loader on a pseudo-terminal, and the same operations on that pseudo-terminal
// directly.
#include <QTemporaryDir>
#include <chrono>
#include <fstream>

#include "../link/ptyloaderpeer.h"
#include "link/rfc2217device.h"
#include "link/termiosdevice.h"
#include "operations/identification.h"
#include "operationsfixture.h"
#include "ser2netserver.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t Address = 9;

// A small device of its own, so that whole-memory reads stay short.
LoaderSetup SmallDevice() {
  LoaderSetup setup;
  setup.Address = Address;
  setup.Signature = 0x1E9999;
  setup.DeviceName = "Bench chip";
  setup.FlashSize = 1024;
  setup.EepromSize = 128;
  setup.PageSize = 64;
  // The pseudo-terminal and ser2net pass bytes on as the machine finds time: a wide
  // gap keeps each acknowledge frame a chunk by itself.
  setup.Timings.AckGap = std::chrono::milliseconds(50);
  return setup;
}

struct RunResult {
  std::vector<Outcome> Outcomes;
  Bytes FlashRead;
  Bytes EepromRead;
  Clock::duration Time{};
};

// The simulated loader on a pseudo-terminal of its own: its peer ends when the last
// program using the terminal's other side closes it, so each run needs one.
struct Bench {
  PseudoTerminal terminal;
  PtyLoaderPeer peer{terminal, SmallDevice()};
};

class OverTheNetwork : public OperationsFixture {
 protected:
  Bench local;
  Bench remote;
  QTemporaryDir models;
  const Bytes flashFile = Pattern(600, 3);  // 9 full pages and part of a 10th
  const Bytes eepromFile = Pattern(100, 11);

  OverTheNetwork() {
    std::ofstream(models.path().toStdString() + "/1E9999.cfg")
        << "DEVICE=Bench chip\nFLASHEND=0x1FF\nEEPROMEND=0x7F\nPAGESIZE=32\n";
    // The peer takes the ninth bit from the line settings when a byte arrives; a wide
    // address pause keeps MARK in force long enough on a loaded machine.
    port.SetAddressPause(std::chrono::milliseconds(50));
  }

  void OpenOn(const std::string& name, std::unique_ptr<SerialDevice> device) {
    auto owned = std::make_shared<std::unique_ptr<SerialDevice>>(std::move(device));
    port.SetDeviceFactory([owned](const std::string&) { return std::move(*owned); });
    ASSERT_TRUE(transceiver.Open(name, 115200)) << port.LastError;
  }

  Outcome Run(void (DeviceOperations::*start)()) {
    shell.ClearEvents();
    (ops.*start)();
    EXPECT_TRUE(RunUntilEnded());
    return shell.Ended().value_or(Outcome::TimedOut);
  }

  // Identify, then write, verify and read flash and EEPROM.
  RunResult RunEverything() {
    RunResult result;
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(IdentifyDevice(state, transceiver, shell, Address, models.path().toStdString()))
        << ::testing::PrintToString(shell.Trace());
    shell.ClearEvents();
    LoadSource(IntelHexLines(flashFile, true), true);
    result.Outcomes.push_back(Run(&DeviceOperations::WriteFlashButtonClick));
    result.Outcomes.push_back(Run(&DeviceOperations::VerifyFlashButtonClick));
    result.Outcomes.push_back(Run(&DeviceOperations::ReadFlashButtonClick));
    result.FlashRead.assign(state.ImageBuffer.Data(),
                            state.ImageBuffer.Data() + state.ImageBuffer.Length());
    LoadSource(IntelHexLines(eepromFile, false), false);
    result.Outcomes.push_back(Run(&DeviceOperations::WriteEEPButtonClick));
    result.Outcomes.push_back(Run(&DeviceOperations::VerifyEEPButtonClick));
    result.Outcomes.push_back(Run(&DeviceOperations::ReadEEPButtonClick));
    result.EepromRead.assign(state.ImageBuffer.Data(),
                             state.ImageBuffer.Data() + state.ImageBuffer.Length());
    result.Time = Clock::now() - start;
    return result;
  }
};

const std::vector<Outcome> AllComplete(6, Outcome::Complete);

// ser2net applies MARK and SPACE to a pseudo-terminal, which keeps CMSPAR and PARODD
// but clears PARENB, and then reports no parity: hence "?unchecked-parity".
TEST_F(OverTheNetwork, EveryOperationGivesTheSameBytesAsOnTheLocalPort) {
  Ser2netServer server(remote.terminal.SlavePath());
  if (!server.Started()) GTEST_SKIP() << server.Why();

  OpenOn(local.terminal.SlavePath(), std::make_unique<TermiosDevice>());
  const RunResult direct = RunEverything();
  port.Close();
  OpenOn(server.Name() + "?unchecked-parity", std::make_unique<Rfc2217Device>());
  const RunResult network = RunEverything();
  port.Close();

  EXPECT_EQ(direct.Outcomes, AllComplete);
  EXPECT_EQ(network.Outcomes, AllComplete);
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
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  RecordProperty("local_ms", std::to_string(ms(direct.Time)));
  RecordProperty("network_ms", std::to_string(ms(network.Time)));
  std::printf("local %lld ms, through ser2net %lld ms\n", static_cast<long long>(ms(direct.Time)),
              static_cast<long long>(ms(network.Time)));
}

TEST_F(OverTheNetwork, AfterTheServerIsKilledTheNextOperationIsAPortErrorAtOnce) {
  Ser2netServer server(remote.terminal.SlavePath());
  if (!server.Started()) GTEST_SKIP() << server.Why();
  const std::string name = server.Name() + "?unchecked-parity";
  OpenOn(name, std::make_unique<Rfc2217Device>());
  ASSERT_TRUE(IdentifyDevice(state, transceiver, shell, Address, models.path().toStdString()));
  server.Kill();
  // The reader sees the connection end; give it a moment, as an operator would.
  ProcessEventsFor(std::chrono::milliseconds(200));
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(Run(&DeviceOperations::ReadFlashButtonClick), Outcome::PortError);
  // Far below the 8 s watchdog, whose end would be "Time overflow".
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{"Port " + name + " error."});
  EXPECT_EQ(port.LastError,
            "The server at " + name.substr(10, name.find('?') - 10) + " closed the connection.");
}

}  // namespace
