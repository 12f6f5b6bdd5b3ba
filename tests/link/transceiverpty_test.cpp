// The whole host side on the real termios driver, with the simulated loader firmware
// answering on the master side of a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "image/datacontainer.h"
#include "link/transceiver.h"
#include "linktestsupport.h"
#include "ptyloaderpeer.h"
#include "serial/nativeserialdevice.h"

namespace {

constexpr std::size_t PageSize = 128;

// Checksum bytes worked out here: the two's complement of the byte sum, low byte first.
Bytes WithChecksum(Bytes bytes) {
  unsigned sum = 0;
  for (std::uint8_t byte : bytes) sum += byte;
  const unsigned checksum = (0x10000 - (sum & 0xFFFF)) & 0xFFFF;
  bytes.push_back(static_cast<std::uint8_t>(checksum & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(checksum >> 8));
  return bytes;
}

LoaderSetup Atmega328() {
  LoaderSetup setup;
  setup.Address = 5;
  setup.Signature = 0x1E950F;
  setup.DeviceName = "ATmega328P";
  setup.FlashSize = 32768;
  setup.EepromSize = 1024;
  setup.PageSize = PageSize;
  setup.Flash = Pattern(2 * PageSize, 0x21);
  // A pseudo-terminal is paced by the machine, not by a baud rate: a wide gap keeps
  // the acknowledge frame a chunk by itself even on a slow machine.
  setup.Timings.AckGap = std::chrono::milliseconds(100);
  return setup;
}

// The peer reads the ninth bit from the line settings when a byte arrives; a wider
// address pause keeps MARK in force long enough on a loaded machine, and a long signature
// wait takes the answer however late the peer runs.
constexpr ProtocolTimings PtyTimings{.AddressPause = std::chrono::milliseconds(100),
                                     .SignatureWait = std::chrono::milliseconds(1000)};

class TransceiverOnPty : public ::testing::Test {
 protected:
  explicit TransceiverOnPty(const ProtocolTimings& timings = PtyTimings)
      : transceiver(port, timings) {}

  PseudoTerminal terminal;
  PtyLoaderPeer peer{terminal, Atmega328()};
  COMport port;
  Transceiver transceiver;
  RecordingDispatch dispatch;

  void SetUp() override {
    port.SetDeviceFactory(MakeNativeSerialDevice);
    transceiver.SetReplyDispatch(&dispatch);
    transceiver.StopListening();
    ASSERT_TRUE(transceiver.Open(terminal.SlavePath(), 115200));
  }
};

TEST_F(TransceiverOnPty, SignatureQueryFindsTheDeviceAtItsAddress) {
  const Signature found = transceiver.ReadSignature(5);
  EXPECT_EQ(found.Address(), 5);
  EXPECT_EQ(found.ToHex(), "1E950F");
}

// The protocol's own signature wait: four unanswered queries.
class TransceiverOnPtyQuickWait : public TransceiverOnPty {
 protected:
  TransceiverOnPtyQuickWait() : TransceiverOnPty({.AddressPause = PtyTimings.AddressPause}) {}
};

TEST_F(TransceiverOnPtyQuickWait, NobodyAnswersAtAnotherAddress) {
  EXPECT_TRUE(transceiver.ReadSignature(6) == 0u);
}

TEST_F(TransceiverOnPty, PageReadDeliversTheFrameThenTheBlockAsData) {
  Bytes received;
  dispatch.OnFrame = [&](const ReplyFrame& frame) {
    if (frame.Code == REPLY_PAGE_FOLLOWS)
      transceiver.ListenForData(static_cast<std::int32_t>(PageSize) + BlockChecksumBytes);
  };
  dispatch.OnData = [&](const DataContainer& chunk) {
    received.insert(received.end(), chunk.Data(), chunk.Data() + chunk.Length());
  };
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(5, CMD_READ_PAGE, 1)));
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() >= PageSize + 2; }));
  ASSERT_EQ(dispatch.Frames.size(), 1u);
  EXPECT_EQ(dispatch.Frames[0].Address, 5);
  EXPECT_EQ(dispatch.Frames[0].Code, REPLY_PAGE_FOLLOWS);
  EXPECT_EQ(dispatch.Frames[0].Parameter, 1);
  const Bytes flash = Pattern(2 * PageSize, 0x21);
  EXPECT_EQ(received, WithChecksum(Bytes(flash.begin() + PageSize, flash.end())));
}

TEST_F(TransceiverOnPty, FlashWriteOfOnePageLandsInTheDevice) {
  const Bytes page = Pattern(PageSize, 0x90);
  bool done = false;
  dispatch.OnFrame = [&](const ReplyFrame& frame) {
    if (frame.Code == REPLY_REQUEST && frame.Parameter == 0) {
      transceiver.SendBlock(DataContainer(page.data(), PageSize));
    } else {
      done = true;
    }
  };
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(5, CMD_WRITE_FLASH, 0)));
  ASSERT_TRUE(ProcessEventsUntil([&] { return done; }));
  ASSERT_EQ(dispatch.Frames.size(), 2u);
  EXPECT_EQ(dispatch.Frames[1].Code, REPLY_DONE);
  peer.Stop();
  const Bytes& flash = peer.Device().Flash();
  EXPECT_EQ(Bytes(flash.begin(), flash.begin() + PageSize), page);
}

}  // namespace

namespace {

// Busy threads on every core, so that the host's threads are late as on a loaded
// machine; they stop when it is destroyed.
class CpuLoad {
 public:
  CpuLoad() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        while (!stop_) {
        }
      });
    }
  }
  ~CpuLoad() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Measured where the device sees it, on the master side: the command byte arrives no
// earlier than 4 ms after the address byte has arrived, however loaded the machine.
// The bound is taken generously (from when the master last found the line empty
// before the address byte), so a late master can only make it longer, never shorter.
TEST(AddressPauseOnPty, TheCommandFollowsTheAddressByteByFourMillisecondsOnTheWire) {
  PseudoTerminal terminal;
  COMport port;
  port.SetDeviceFactory(MakeNativeSerialDevice);
  Transceiver transceiver{port};
  transceiver.StopListening();
  ASSERT_TRUE(transceiver.Open(terminal.SlavePath(), 115200));
  constexpr int Frames = 40;
  std::vector<PseudoTerminal::Arrival> arrivals;
  std::thread master([&] { arrivals = terminal.ReadArrivals(Frames * FrameBytes); });
  {
    CpuLoad load;
    for (int i = 0; i < Frames; ++i) transceiver.Transmit(CommandFrame(5, CMD_READ_PAGE, i));
    port.WaitSent();
  }
  master.join();
  ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(Frames * FrameBytes));
  for (std::size_t i = 0; i < arrivals.size(); i += FrameBytes) {
    SCOPED_TRACE(i / FrameBytes);
    EXPECT_EQ(arrivals[i].Byte, 5);
    EXPECT_GE(arrivals[i + 1].ReadAt - arrivals[i].EmptyAt, std::chrono::milliseconds(4));
  }
}

}  // namespace
