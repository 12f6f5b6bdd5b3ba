// COMport with its threads on the real termios driver, on a pseudo-terminal pair.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "link/comport.h"
#include "link/porterror.h"
#include "linktestsupport.h"
#include "pseudoterminal.h"
#include "serial/nativeserialdevice.h"

namespace {

// The pause the protocol asks for after an address byte.
constexpr std::chrono::milliseconds AddressPause{4};

// The port with its threads on the real driver: each send's bytes leave with the
// parity switched before them, which the master reads back byte by byte.
class TermiosPort : public ::testing::Test {
 protected:
  PseudoTerminal terminal;
  COMport port;
  RecordingReceiver receiver{port};

  void SetUp() override {
    port.ActiveReceiver = &receiver;
    port.SetDeviceFactory(MakeNativeSerialDevice);
    port.Open(terminal.SlavePath(), 115200);
  }
};

// The line's settings seen from the far side: MARK while the address byte and its pause
// are on the line (the writer holds the command bytes until the pause has passed), SPACE
// for the rest.
TEST_F(TermiosPort, AddressLeavesWithMarkCommandBytesWithSpace) {
  port.SendFrame(CommandFrame(0x05, 0xFB, 0x1234), std::chrono::milliseconds(500));
  EXPECT_EQ(terminal.Read(1), (Bytes{0x05}));
  EXPECT_EQ(SendParity(terminal.Line()), 'M');
  EXPECT_EQ(terminal.Read(3), (Bytes{0xFB, 0x12, 0x34}));
  EXPECT_EQ(SendParity(terminal.Line()), 'S');
  port.WaitForWriter();
  std::memcpy(port.TxData, "\x01\x02\x03\xFA\xFF", 5);
  port.SendBuffer(5);
  EXPECT_EQ(terminal.Read(5), (Bytes{0x01, 0x02, 0x03, 0xFA, 0xFF}));
  EXPECT_EQ(SendParity(terminal.Line()), 'S');
}

TEST_F(TermiosPort, ReceivedBytesArriveAsChunks) {
  Bytes all(256);
  std::iota(all.begin(), all.end(), 0);
  terminal.Write({0x05, 0x81, 0x00, 0x01});
  ASSERT_TRUE(ProcessEventsUntil([&] { return receiver.Chunks.size() == 1; }));
  EXPECT_EQ(receiver.Chunks[0], (Bytes{0x05, 0x81, 0x00, 0x01}));
  terminal.Write(all);
  Bytes received;
  ASSERT_TRUE(ProcessEventsUntil([&] {
    received.clear();
    for (std::size_t i = 1; i < receiver.Chunks.size(); ++i) {
      received.insert(received.end(), receiver.Chunks[i].begin(), receiver.Chunks[i].end());
    }
    return received.size() >= all.size();
  }));
  EXPECT_EQ(received, all);
}

TEST_F(TermiosPort, HangUpClosesThePortOnTheNextSendAndShutdownStillEnds) {
  terminal.CloseMaster();
  EXPECT_THROW(port.SendFrame(CommandFrame(0x05, 0xFB, 0), AddressPause), PortError);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_NE(port.LastErrno, 0);
}

TEST_F(TermiosPort, ShutdownWithTheLineHungUpEnds) {
  terminal.CloseMaster();
  // The reader backs off on the hung-up line; Close must still stop it.
  ProcessEventsFor(std::chrono::milliseconds(50));
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
