// Every SerialDevice through the same lifecycle, as serialdevice.h writes it down: the
// termios port on a pseudo-terminal, the RFC 2217 port against a local server, the
// simulated bus, the echo-taking line and the tracing device.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/tracingdevice.h"
#include "fakerfc2217server.h"
#include "pseudoterminal.h"
#include "serial/echoline.h"
#include "serial/rfc2217device.h"
#include "serial/serialdevice.h"
#include "serial/termiosdevice.h"
#include "sim/simbus.h"
#include "testfiles.h"
#include "threadwait.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t Baud = 115200;
// Long enough that a read which waits on a closed device shows as a Timeout, not a Failed.
constexpr std::chrono::microseconds Patience = 2s;

// One implementation with what it needs to open: a name that opens (made afresh for each
// open where the far end serves one connection only).
struct Line {
  virtual ~Line() = default;
  virtual std::unique_ptr<SerialDevice> Make() = 0;
  virtual std::string Name() = 0;
};

struct TermiosLine : Line {
  PseudoTerminal terminal;
  TempDir locks;
  std::unique_ptr<SerialDevice> Make() override {
    return std::make_unique<TermiosDevice>(locks.Path());
  }
  std::string Name() override { return terminal.SlavePath(); }
};

struct Rfc2217Line : Line {
  std::vector<std::unique_ptr<FakeRfc2217Server>> servers;
  std::unique_ptr<SerialDevice> Make() override {
    return std::make_unique<Rfc2217Device>(Rfc2217Device::Timing{5000ms, 5000ms});
  }
  std::string Name() override {
    servers.push_back(std::make_unique<FakeRfc2217Server>());
    return servers.back()->Name();
  }
};

struct SimLine : Line {
  std::unique_ptr<SerialDevice> Make() override {
    return std::make_unique<SimBus>(SimBusOptions{.TimeScale = 0.01});
  }
  std::string Name() override { return "sim:contract"; }
};

// On a bus whose adapter gives back what the host sends, as the echo line expects.
struct EchoingLine : Line {
  std::unique_ptr<SerialDevice> Make() override {
    return std::make_unique<EchoLine>(
        std::make_unique<SimBus>(SimBusOptions{.TimeScale = 0.01, .Echo = true}));
  }
  std::string Name() override { return "sim:contract"; }
};

struct TracingLine : Line {
  std::FILE* trace = std::tmpfile();
  ~TracingLine() override { std::fclose(trace); }
  std::unique_ptr<SerialDevice> Make() override {
    return std::make_unique<TracingDevice>(
        std::make_unique<SimBus>(SimBusOptions{.TimeScale = 0.01}), trace);
  }
  std::string Name() override { return "sim:contract"; }
};

struct Implementation {
  const char* Name;
  std::function<std::unique_ptr<Line>()> Make;
};

// Test names and failures name the implementation, not its bytes.
void PrintTo(const Implementation& implementation, std::ostream* out) {
  *out << implementation.Name;
}

template <typename T>
Implementation Of(const char* name) {
  return {name, [] { return std::make_unique<T>(); }};
}

class SerialDeviceContract : public ::testing::TestWithParam<Implementation> {
 protected:
  std::unique_ptr<Line> line = GetParam().Make();
  std::unique_ptr<SerialDevice> device = line->Make();
  std::uint8_t buffer[16] = {0x55};

  void Open() { ASSERT_TRUE(device->Open(line->Name(), Baud)) << device->LastError(); }
  ReadStatus ReadFor(std::chrono::microseconds timeout) {
    return device->Read(buffer, sizeof buffer, timeout).Status;
  }
};

TEST_P(SerialDeviceContract, ANewDeviceIsClosedAndClosingItIsHarmless) {
  EXPECT_FALSE(device->IsOpen());
  device->Close();
  device->Close();
  EXPECT_FALSE(device->IsOpen());
}

// A second Open must not throw away the line in use: not its settings, not what it
// waits for (the echo line's expected echoes).
TEST_P(SerialDeviceContract, OpenTwiceIsRefusedAndTheOpenLineStaysAsItWas) {
  Open();
  const std::chrono::microseconds characterTime = device->CharacterTime();
  ASSERT_TRUE(device->SetParity(Parity::Space));
  const std::uint8_t byte = 0x55;
  ASSERT_TRUE(device->Write(&byte, 1));

  EXPECT_FALSE(device->Open(line->Name(), 9600));
  EXPECT_EQ(device->LastErrno(), EBUSY);
  EXPECT_NE(device->LastError().find("already open"), std::string::npos) << device->LastError();
  EXPECT_TRUE(device->IsOpen());
  EXPECT_EQ(device->CharacterTime(), characterTime);
  // Nothing comes back but what the line would give anyway (the echo line takes its echo).
  EXPECT_EQ(ReadFor(50ms), ReadStatus::Timeout);
  EXPECT_TRUE(device->SetParity(Parity::Mark));
  EXPECT_TRUE(device->Write(&byte, 1));
  EXPECT_TRUE(device->Drain());
}

TEST_P(SerialDeviceContract, CloseTwiceIsHarmlessAndTheDeviceOpensAgain) {
  Open();
  device->Close();
  EXPECT_FALSE(device->IsOpen());
  device->Close();
  EXPECT_FALSE(device->IsOpen());
  Open();
  EXPECT_TRUE(device->IsOpen());
  EXPECT_EQ(ReadFor(1ms), ReadStatus::Timeout);
}

// A closed device does nothing and waits for nothing: each call fails at once with
// EBADF, a read too, and an Interrupt given to it is gone when it opens again.
TEST_P(SerialDeviceContract, EveryCallOnAClosedDeviceFailsAtOnceWithEbadf) {
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "after Close" : "never opened");
    if (opened) {
      Open();
      device->Close();
    }
    device->Interrupt();
    EXPECT_EQ(ReadFor(Patience), ReadStatus::Failed);
    EXPECT_EQ(device->LastErrno(), EBADF);
    EXPECT_FALSE(device->Write(buffer, 1));
    EXPECT_EQ(device->LastErrno(), EBADF);
    EXPECT_FALSE(device->SetParity(Parity::Mark));
    EXPECT_EQ(device->LastErrno(), EBADF);
    EXPECT_FALSE(device->Drain());
    EXPECT_EQ(device->LastErrno(), EBADF);
    EXPECT_FALSE(device->IsOpen());
  }
  device->Interrupt();
  Open();
  EXPECT_EQ(ReadFor(1ms), ReadStatus::Timeout);
}

TEST_P(SerialDeviceContract, AFailedOpenLeavesTheDeviceClosedAndSaysWhy) {
  for (const std::int32_t baud : {0, -9600}) {
    EXPECT_FALSE(device->Open(line->Name(), baud));
    EXPECT_FALSE(device->IsOpen());
    EXPECT_TRUE(device->LastErrno() != 0 || !device->LastError().empty());
    EXPECT_EQ(ReadFor(Patience), ReadStatus::Failed);
    EXPECT_EQ(device->LastErrno(), EBADF);
  }
  // Nothing was kept: the same device opens afterwards, and a good open clears the reason.
  Open();
  EXPECT_EQ(device->LastErrno(), 0);
  EXPECT_EQ(device->LastError(), "");
}

TEST_P(SerialDeviceContract, InterruptWakesAReadThatWaitsWithoutLimitAndOnlyThatRead) {
  Open();
  pid_t reader = 0;
  std::atomic<bool> started{false};
  ReadStatus status = ReadStatus::Data;
  std::thread waiting([&] {
    reader = ThisThreadId();
    started = true;
    status = ReadFor(-1us);
  });
  while (!started) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilBlocked(reader));
  device->Interrupt();
  waiting.join();
  EXPECT_EQ(status, ReadStatus::Interrupted);
  // Taken by that read: the next one waits again, here until its time-out.
  EXPECT_EQ(ReadFor(1ms), ReadStatus::Timeout);
}

// The reader may be anywhere when shutdown comes; an Interrupt before its Read ends
// that Read at once, and two of them still end only one.
TEST_P(SerialDeviceContract, AnInterruptBeforeTheReadEndsThatReadAtOnce) {
  Open();
  device->Interrupt();
  device->Interrupt();
  EXPECT_EQ(ReadFor(-1us), ReadStatus::Interrupted);
  EXPECT_EQ(ReadFor(1ms), ReadStatus::Timeout);
}

INSTANTIATE_TEST_SUITE_P(Every, SerialDeviceContract,
                         ::testing::Values(Of<TermiosLine>("Termios"), Of<Rfc2217Line>("Rfc2217"),
                                           Of<SimLine>("SimBus"), Of<EchoingLine>("EchoLine"),
                                           Of<TracingLine>("TracingDevice")),
                         [](const auto& each) { return std::string(each.param.Name); });

}  // namespace
