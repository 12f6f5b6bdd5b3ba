// The writer side of the port: the ninth bit of every byte, the hand-over to the
// writer thread and the failures of a send.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include "eventloop.h"
#include "link/porterror.h"
#include "linktestsupport.h"
#include "serial/nativeserialdevice.h"
#include "sim/sharedserialdevice.h"
#include "sim/simbus.h"
#include "threadwait.h"

namespace {

// The pause the protocol asks for after an address byte.
constexpr std::chrono::milliseconds AddressPause{4};

using Clock = std::chrono::steady_clock;
using Strings = std::vector<std::string>;

class ComPortSend : public ::testing::Test, public FakePort {
 protected:
  RecordingReceiver receiver{port};
  void SetUp() override {
    port.ActiveReceiver = &receiver;
    Open();
  }
  void Fill(const Bytes& bytes) {
    port.WaitForWriter();
    std::memcpy(port.TxData, bytes.data(), bytes.size());
  }
};

TEST_F(ComPortSend, AddressByteGoesWithMarkAndEverythingElseWithSpace) {
  port.SendFrame(CommandFrame(0x05, 0xFB, 0x1234), AddressPause);
  Fill({0xAA, 0x55});
  port.SendBuffer(2);
  port.WaitForWriter();
  EXPECT_EQ(Wire(fake->Writes()), (Strings{"05M", "FBS", "12S", "34S", "AAS", "55S"}));
  // Each send is one write; the parity is switched only where it changes.
  EXPECT_EQ(fake->Events(),
            (Strings{"parity M", "write 05", "parity S", "write FB 12 34", "write AA 55"}));
}

TEST_F(ComPortSend, FailedWriteClosesThePortAtTheNextSendAlsoWithoutAParitySwitch) {
  Fill({0xFB, 0x12, 0x34});
  port.SendBuffer(3);
  port.WaitForWriter();
  fake->FailWrites(EIO);
  Fill({0xAA});
  port.SendBuffer(1);
  EXPECT_THROW(port.SendBuffer(1), PortError);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastErrno, EIO);
  EXPECT_EQ(Wire(fake->Writes()), (Strings{"FBS", "12S", "34S"}));
}

// The writer keeps the pause: the command bytes are written no earlier than the pause and
// one character time after the address byte, and the sender does not wait for them.
TEST_F(ComPortSend, FramesCommandBytesFollowTheAddressByteAfterThePause) {
  port.SendFrame(CommandFrame(0x07, 0xFB, 0x0001), AddressPause);
  ASSERT_TRUE(fake->WaitWrites(2));
  const std::vector<FakeSerialDevice::WriteRecord> writes = fake->Writes();
  EXPECT_GE(writes[1].At - writes[0].At, AddressPause + fake->CharacterTime());
  EXPECT_EQ(Wire(writes), (Strings{"07M", "FBS", "00S", "01S"}));
}

// The line keeps the pause before an answer from when the reply was read, not from when
// its processing ended: the host's own time is inside the pause.
TEST_F(ComPortSend, PauseAfterAReplyRunsFromWhenTheReplyWasRead) {
  constexpr auto Pause = std::chrono::milliseconds(60);
  constexpr auto Handling = std::chrono::milliseconds(40);
  Clock::time_point handled;
  receiver.OnReceive = [&] {
    std::this_thread::sleep_for(Handling);
    handled = Clock::now();
    port.PauseAfterReply(Pause);
    port.SendFrame(CommandFrame(0x05, 0xFB, 0), AddressPause);
  };
  const Clock::time_point fed = Clock::now();
  fake->Feed({0x05, 0x81, 0x00, 0x01});
  ASSERT_TRUE(ProcessEventsUntil([&] { return fake->Writes().size() >= 1; }));
  const Clock::time_point written = fake->Writes()[0].At;
  EXPECT_GE(written - fed, Pause);
  // Counted from the end of the handling it would be the whole pause after it.
  EXPECT_LT(written - handled, Pause);
}

// A reply read while the host's last send can still be on the line does not answer it:
// the pause then runs from the handling, as any other.
TEST_F(ComPortSend, PauseAfterAReplyThatCameTooEarlyRunsFromTheHandling) {
  constexpr auto Pause = std::chrono::milliseconds(60);
  Clock::time_point handled;
  receiver.OnReceive = [&] {
    handled = Clock::now();
    port.PauseAfterReply(Pause);
    port.SendFrame(CommandFrame(0x05, 0xFB, 0), AddressPause);
  };
  Fill(Bytes(COMport::BufferSize, 0x00));  // some 390 ms on the line at 96 us a character
  port.SendBuffer(COMport::BufferSize);
  ASSERT_TRUE(fake->WaitWrites(1));
  fake->Feed({0x05, 0x81, 0x00, 0x01});
  ASSERT_TRUE(ProcessEventsUntil([&] { return fake->Writes().size() >= 2; }));
  EXPECT_GE(fake->Writes()[1].At - handled, Pause);
}

TEST_F(ComPortSend, ParitySwitchWaitsForTheWriteBeforeIt) {
  fake->HoldWrites(true);
  Fill({0xFF, 0x00, 0x00});
  port.SendBuffer(3);
  ASSERT_TRUE(fake->WaitWriteHeld());
  std::promise<pid_t> started;
  std::thread next([&] {
    started.set_value(ThisThreadId());
    port.SendFrame(CommandFrame(0x09, 0xFB, 0), AddressPause);
  });
  // Released once the switch waits (a switch that did not wait has left its event).
  ASSERT_TRUE(WaitUntilBlocked(started.get_future().get()));
  fake->HoldWrites(false);
  next.join();
  port.WaitForWriter();
  EXPECT_EQ(fake->Events(), (Strings{"parity S", "write FF 00 00", "parity M", "write 09",
                                     "parity S", "write FB 00 00"}));
}

// A write the line never takes (a stuck adapter) must not hold the program at its end:
// Close wakes the writer as it wakes the reader. The reader, waiting on the same
// device, may take a wake-up first; Close keeps waking until both have ended.
TEST_F(ComPortSend, CloseEndsAWriteThatTheLineDoesNotTake) {
  fake->HoldWrites(true);
  Fill({0xFF, 0x00, 0x00});
  port.SendBuffer(3);
  ASSERT_TRUE(fake->WaitWriteHeld());
  std::promise<void> closed;
  std::thread closer([&] {
    port.Close();
    closed.set_value();
  });
  const bool ended =
      closed.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  fake->HoldWrites(false);  // frees a writer that Close could not wake
  closer.join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(port.IsOpen());
}

// A Close that comes while the writer keeps a frame's pause ends it there: the command
// bytes are not written after it.
TEST_F(ComPortSend, CloseDuringAFramesPauseDropsTheRestOfTheFrame) {
  port.SendFrame(CommandFrame(0x05, 0xFB, 0), std::chrono::milliseconds(300));
  ASSERT_TRUE(fake->WaitWrites(1));
  port.Close();
  EXPECT_EQ(Wire(fake->Writes()), (Strings{"05M"}));
}

TEST_F(ComPortSend, SendHandedOverWhileTheWriterIsBusyIsWrittenWholeAfterIt) {
  fake->HoldWrites(true);
  Fill({0x01, 0x02, 0x03});
  port.SendBuffer(3);
  ASSERT_TRUE(fake->WaitWriteHeld());
  std::promise<pid_t> started;
  std::thread next([&] {
    started.set_value(ThisThreadId());
    Fill({0x0A, 0x0B});
    port.SendBuffer(2);
  });
  ASSERT_TRUE(WaitUntilBlocked(started.get_future().get()));
  fake->HoldWrites(false);
  next.join();
  port.WaitForWriter();
  EXPECT_EQ(Wire(fake->Writes()), (Strings{"01S", "02S", "03S", "0AS", "0BS"}));
  EXPECT_EQ(port.TxCount, 2);
}

TEST_F(ComPortSend, SendOfTheWholeBufferIsTakenOneByteMoreIsRefusedWithoutClosing) {
  Bytes full(COMport::BufferSize, 0x5A);
  Fill(full);
  port.SendBuffer(COMport::BufferSize);
  ASSERT_TRUE(fake->WaitWrites(1));
  EXPECT_EQ(fake->Writes()[0].Bytes, full);

  EXPECT_THROW(port.SendBuffer(COMport::BufferSize + 1), PortError);
  EXPECT_THROW(port.SendBuffer(-1), PortError);
  EXPECT_EQ(port.LastErrno, EMSGSIZE);
  EXPECT_TRUE(port.IsOpen());
  port.WaitForWriter();
  EXPECT_EQ(fake->Writes().size(), 1u);
}

TEST_F(ComPortSend, FailingParitySwitchClosesThePortAndEveryLaterSendFailsToo) {
  fake->FailSetParity(EIO);
  EXPECT_THROW(port.SendFrame(CommandFrame(0x05, 0xFB, 0), AddressPause), PortError);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Device(), nullptr);
  EXPECT_EQ(port.LastErrno, EIO);
  EXPECT_THROW(port.SendFrame(CommandFrame(0x05, 0xFB, 0), AddressPause), PortError);
  EXPECT_THROW(port.SendBuffer(0), PortError);
  EXPECT_TRUE(fake->Writes().empty());
  EXPECT_EQ(port.LastErrno, EIO);
}

TEST(ComPortOpen, FailedOpenThrowsLeavesNothingOpenAndKeepsTheReason) {
  FakePort fixture;
  fixture.fake->FailOpen(EACCES);
  EXPECT_THROW(fixture.port.Open("/dev/ttyUSB7", 115200), PortError);
  EXPECT_EQ(fixture.port.Name, "/dev/ttyUSB7");
  EXPECT_EQ(fixture.port.LastErrno, EACCES);
  EXPECT_FALSE(fixture.port.IsOpen());
  EXPECT_EQ(fixture.port.Device(), nullptr);
  EXPECT_THROW(fixture.port.SendFrame(CommandFrame(1, 0xFB, 0), AddressPause), PortError);
}

// The device's own reason comes through the shared wrapper and stays beside LastErrno
// until the next Open.
TEST(ComPortOpen, FailedOpenKeepsTheDevicesOwnReason) {
  COMport port;
  auto bus = std::make_shared<SimBus>();
  port.SetDeviceFactory([bus](const std::string&) { return ShareSerialDevice(bus); });
  EXPECT_THROW(port.Open("sim:/nonexistent-dir/bus.cfg", 9600), PortError);
  EXPECT_EQ(port.LastError, bus->LastError());
  EXPECT_TRUE(port.LastError.find("Cannot open file") != std::string::npos) << port.LastError;

  auto codeBus = std::make_shared<SimBus>(SimBusOptions{});
  port.SetDeviceFactory([codeBus](const std::string&) { return ShareSerialDevice(codeBus); });
  EXPECT_THROW(port.Open("sim:", 0), PortError);
  EXPECT_EQ(port.LastError, "baud rate 0 is not above 0");
  port.Open("sim:", 9600);
  EXPECT_EQ(port.LastError, "");
  port.Close();
}

TEST(ComPortOpen, NameNoDeviceServesFailsWithNoSuchDevice) {
  COMport port;
  port.SetDeviceFactory([](const std::string&) { return std::unique_ptr<SerialDevice>(); });
  EXPECT_THROW(port.Open("sim:", 9600), PortError);
  EXPECT_EQ(port.LastErrno, ENOENT);
  EXPECT_FALSE(port.IsOpen());
}

// The port knows no device of its own: without a factory nothing opens.
TEST(ComPortOpen, WithoutADeviceFactoryNothingOpens) {
  COMport port;
  EXPECT_THROW(port.Open("/dev/null", 115200), PortError);
  EXPECT_EQ(port.LastErrno, ENOENT);
  EXPECT_FALSE(port.IsOpen());
}

TEST(ComPortOpen, PortNameThatDoesNotExistFailsWithTheSystemsReason) {
  COMport port;
  port.SetDeviceFactory(MakeNativeSerialDevice);
  EXPECT_THROW(port.Open("/dev/nonexistent", 115200), PortError);
  EXPECT_EQ(port.Name, "/dev/nonexistent");
  EXPECT_EQ(port.LastErrno, ENOENT);
  EXPECT_FALSE(port.IsOpen());
}

TEST(ComPortOpen, CloseTwiceAndCloseNeverOpenedAreHarmless) {
  FakePort fixture;
  fixture.port.Close();
  fixture.Open();
  EXPECT_TRUE(fixture.port.IsOpen());
  fixture.port.Close();
  fixture.port.Close();
  EXPECT_FALSE(fixture.port.IsOpen());
}

}  // namespace
