// How the reader thread gathers received bytes into chunks and hands them over.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

#include "linktestsupport.h"
#include "sim/sharedserialdevice.h"

namespace {

class ComPortChunks : public ::testing::Test, public FakePort {
 protected:
  RecordingReceiver receiver{port};

  void SetUp() override {
    port.ActiveReceiver = &receiver;
    Open();
  }
  bool WaitChunks(std::size_t count) {
    return ProcessEventsUntil([&] { return receiver.Chunks.size() >= count; });
  }
};

TEST_F(ComPortChunks, EachBurstBecomesOneChunkInOrderEvenWhenReadByteByByte) {
  fake->SetBytesPerRead(1);
  fake->Feed({0x05, 0x81, 0x00, 0x01});
  fake->Feed({0x07});
  fake->Feed({0x01, 0x02, 0x03, 0x04, 0x05});
  ASSERT_TRUE(WaitChunks(3));
  EXPECT_EQ(receiver.Chunks,
            (std::vector<Bytes>{{0x05, 0x81, 0x00, 0x01}, {0x07}, {1, 2, 3, 4, 5}}));
}

TEST_F(ComPortChunks, BurstLongerThanTheBufferIsSplitAndTheRestZeroed) {
  const Bytes burst = Pattern(9000);
  fake->SetBytesPerRead(700);
  fake->Feed(burst);
  ASSERT_TRUE(WaitChunks(2));
  ASSERT_EQ(receiver.Chunks.size(), 2u);
  EXPECT_EQ(receiver.Chunks[0], Bytes(burst.begin(), burst.begin() + COMport::ReceiveSize));
  EXPECT_EQ(receiver.Chunks[1], Bytes(burst.begin() + COMport::ReceiveSize, burst.end()));
  // The second, shorter chunk finds the first one's bytes past its end zero-filled.
  EXPECT_TRUE(receiver.RestWasZero[1]);
}

TEST_F(ComPortChunks, BufferIsZeroAndCountClearedOnceAChunkHasBeenProcessed) {
  fake->Feed(Pattern(COMport::ReceiveSize));
  ASSERT_TRUE(WaitChunks(1));
  ASSERT_TRUE(fake->WaitDrained());
  EXPECT_EQ(port.RxCount, 0);
  EXPECT_TRUE(std::all_of(std::begin(port.RxBuffer), std::end(port.RxBuffer),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST_F(ComPortChunks, ReceiverSwitchMadeWhileProcessingAppliesToTheNextChunk) {
  RecordingReceiver next(port);
  receiver.OnReceive = [&] { port.ActiveReceiver = &next; };
  fake->Feed({0x05, 0xFB, 0x00, 0x03});
  fake->Feed({0x11, 0x22, 0x33, 0x44});
  ASSERT_TRUE(ProcessEventsUntil([&] { return next.Chunks.size() == 1; }));
  EXPECT_EQ(receiver.Chunks, (std::vector<Bytes>{{0x05, 0xFB, 0x00, 0x03}}));
  EXPECT_EQ(next.Chunks, (std::vector<Bytes>{{0x11, 0x22, 0x33, 0x44}}));
}

TEST_F(ComPortChunks, ChunkWaitsUntilTheEventLoopRuns) {
  fake->Feed({0x01, 0x02});
  fake->Feed({0x03});
  ASSERT_TRUE(fake->WaitBytesLeft(1));
  // Without an event loop nothing is processed, and the reader holds the second
  // burst back until the first chunk is done: once the reader waits for the chunk's
  // processing, the burst is still unread, and still when the processing begins.
  ASSERT_TRUE(WaitUntilBlocked(fake->Reader()));
  EXPECT_TRUE(receiver.Chunks.empty());
  EXPECT_EQ(fake->BytesLeft(), 1u);
  std::size_t leftWhenProcessed = 0;
  receiver.OnReceive = [&] {
    if (receiver.Chunks.size() == 1) leftWhenProcessed = fake->BytesLeft();
  };
  ASSERT_TRUE(WaitChunks(2));
  EXPECT_EQ(leftWhenProcessed, 1u);
  EXPECT_EQ(receiver.Chunks, (std::vector<Bytes>{{0x01, 0x02}, {0x03}}));
}

TEST_F(ComPortChunks, NoActiveReceiverDropsTheChunk) {
  port.ActiveReceiver = nullptr;
  fake->Feed({0x01});
  ASSERT_TRUE(ProcessEventsUntil([&] { return fake->Drained(); }));
  port.ActiveReceiver = &receiver;
  fake->Feed({0x02});
  ASSERT_TRUE(WaitChunks(1));
  EXPECT_EQ(receiver.Chunks, (std::vector<Bytes>{{0x02}}));
}

TEST_F(ComPortChunks, IdleReaderWaitsWithoutPolling) {
  ProcessEventsFor(std::chrono::milliseconds(200));
  // One read waiting without limit; a polling reader would have made thousands.
  EXPECT_LE(fake->Reads(), 2u);
}

// An unplugged adapter is said at once: the port closes with the device's reason and
// the handler hears of it, once, with no read after.
TEST_F(ComPortChunks, AFailingLineClosesThePortAtOnceAndTellsTheHandler) {
  int told = 0;
  port.SetLineFailedHandler([&] {
    ++told;
    EXPECT_FALSE(port.IsOpen());
  });
  fake->SetReadsFail(true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return told > 0; }));
  ProcessEventsFor(std::chrono::milliseconds(50));
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(fake->FailedReads(), 1u);
}

TEST_F(ComPortChunks, CloseWhileAChunkWaitsForProcessingEndsTheThreads) {
  fake->Feed({0x01, 0x02, 0x03});
  ASSERT_TRUE(fake->WaitBytesLeft(0));
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  // The queued processing finds the port closed and does nothing.
  ProcessEventsFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(receiver.Chunks.empty());
}

TEST_F(ComPortChunks, CloseFromInsideAReceiverDoesNotDeadlock) {
  receiver.OnReceive = [&] { port.Close(); };
  fake->Feed({0x01});
  fake->Feed({0x02});
  ASSERT_TRUE(WaitChunks(1));
  EXPECT_FALSE(port.IsOpen());
  ProcessEventsFor(std::chrono::milliseconds(20));
  EXPECT_EQ(receiver.Chunks.size(), 1u);
}

TEST(ComPortLifetime, DestroyingThePortWithAChunkQueuedIsSafe) {
  auto fake = std::make_shared<FakeSerialDevice>();
  auto port = std::make_unique<COMport>();
  RecordingReceiver receiver(*port);
  port->ActiveReceiver = &receiver;
  port->SetDeviceFactory([fake](const std::string&) { return ShareSerialDevice(fake); });
  port->Open("fake", 9600);
  fake->Feed({0x01});
  ASSERT_TRUE(fake->WaitBytesLeft(0));
  port.reset();
  ProcessEventsFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(receiver.Chunks.empty());
}

}  // namespace
