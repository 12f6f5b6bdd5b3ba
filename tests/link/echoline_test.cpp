// An adapter that gives back what the host sends: on the simulated bus with its echoing
// adapter, and byte by byte on a fake line.
#include "serial/echoline.h"

#include <gtest/gtest.h>

#include "link/transceiver.h"
#include "linktestsupport.h"
#include "sim/sharedserialdevice.h"
#include "sim/simbus.h"

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::microseconds Forever{-1};

LoaderSetup Device(std::uint8_t address, std::uint32_t signature) {
  LoaderSetup setup;
  setup.Address = address;
  setup.Signature = signature;
  setup.FlashSize = 16384;
  setup.EepromSize = 512;
  setup.PageSize = 128;
  return setup;
}

// The echoing bus with or without the host's echo handling.
struct EchoingBus {
  std::shared_ptr<SimBus> bus = std::make_shared<SimBus>(SimBusOptions{1.0, true});
  COMport port;
  Transceiver transceiver{port, {.SignatureWait = 1000ms}};
  RecordingDispatch dispatch;

  explicit EchoingBus(bool hostTakesEcho) {
    bus->AddDevice(Device(5, 0x1E9502));
    port.SetDeviceFactory([this](const std::string&) { return ShareSerialDevice(bus); });
    LineOptions options;
    options.Echo = hostTakesEcho;
    port.SetLineOptions(options);
    transceiver.SetReplyDispatch(&dispatch);
    transceiver.StopListening();
  }
};

// A write-flash command comes back first as itself, a frame with the code FE; taken off
// the line, only the device's page request reaches the frame receiver.
TEST(EchoLine, OnAnEchoingBusOnlyTheDevicesFramesReachTheReceivers) {
  for (const bool taking : {true, false}) {
    SCOPED_TRACE(taking ? "echo taken" : "echo not taken");
    EchoingBus bus(taking);
    ASSERT_TRUE(bus.transceiver.Open("sim:bus", 115200));
    EXPECT_EQ(dynamic_cast<EchoLine*>(bus.port.Device()) != nullptr, taking);
    EXPECT_EQ(bus.transceiver.ReadSignature(5).ToHex(), "1E9502");
    ASSERT_TRUE(bus.transceiver.SendCommand(CommandFrame(5, CMD_WRITE_FLASH, 1)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !bus.dispatch.Frames.empty(); }));
    ProcessEventsFor(100ms);
    const ReplyFrame& first = bus.dispatch.Frames.front();
    EXPECT_EQ(first.Code, taking ? REPLY_REQUEST : CMD_WRITE_FLASH);
    if (taking) {
      EXPECT_EQ(bus.dispatch.Frames.size(), 1u);
    }
  }
}

TEST(EchoLine, TakesEchoesOffTheFrontWhateverTheReadsAndPassesTheRest) {
  auto fake = std::make_shared<FakeSerialDevice>();
  EchoLine line(ShareSerialDevice(fake));
  ASSERT_TRUE(line.Open("fake", 115200));
  const Bytes sent = {0x05, 0xFB, 0x00, 0x03};
  ASSERT_TRUE(line.Write(sent.data(), sent.size()));
  // The echo comes in two pieces, the second with the answer behind it.
  fake->Feed({0x05, 0xFB});
  fake->Feed({0x00, 0x03, 0x05, 0xFB, 0x00, 0x03});
  std::uint8_t buffer[16];
  const ReadResult result = line.Read(buffer, sizeof buffer, Forever);
  ASSERT_EQ(result.Status, ReadStatus::Data);
  EXPECT_EQ(Bytes(buffer, buffer + result.Count), (Bytes{0x05, 0xFB, 0x00, 0x03}));
  // Nothing sent since: what comes is all the devices'.
  fake->Feed({0xAA});
  EXPECT_EQ(line.Read(buffer, sizeof buffer, Forever).Count, 1u);
  EXPECT_EQ(buffer[0], 0xAA);
}

TEST(EchoLine, AnEchoThatDiffersIsACollisionThatFailsEveryCallAfterIt) {
  auto fake = std::make_shared<FakeSerialDevice>();
  EchoLine line(ShareSerialDevice(fake));
  ASSERT_TRUE(line.Open("fake", 115200));
  const Bytes sent = {0x05, 0xFB};
  ASSERT_TRUE(line.Write(sent.data(), sent.size()));
  fake->Feed({0x05, 0x7B});
  std::uint8_t buffer[16];
  EXPECT_EQ(line.Read(buffer, sizeof buffer, Forever).Status, ReadStatus::Failed);
  EXPECT_EQ(line.LastError(),
            "The line gave back 7B for the byte FB sent: another node sent at the same time (a "
            "collision on the bus), or the adapter does not give back what it sends (then leave "
            "Echo off).");
  EXPECT_FALSE(line.Write(sent.data(), 1));
  EXPECT_FALSE(line.SetParity(Parity::Mark));
  EXPECT_EQ(line.Read(buffer, sizeof buffer, 1s).Status, ReadStatus::Failed);
  // Closed and opened again, it starts clean.
  line.Close();
  ASSERT_TRUE(line.Open("fake", 115200));
  EXPECT_EQ(line.LastError(), "");
  EXPECT_TRUE(line.Write(sent.data(), 1));
}

}  // namespace
