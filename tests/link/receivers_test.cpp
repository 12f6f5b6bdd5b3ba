// The chunk rules of the four receivers, fed through the port's receive buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "link/datareceiver.h"
#include "link/defaultreceiver.h"
#include "link/framereceiver.h"
#include "link/signaturereceiver.h"
#include "linktestsupport.h"

namespace {

class Receivers : public ::testing::Test {
 protected:
  COMport port;
  RecordingDispatch dispatch;

  void Deliver(Receiver& receiver, const Bytes& chunk) {
    std::memset(port.RxBuffer, 0, sizeof port.RxBuffer);
    std::memcpy(port.RxBuffer, chunk.data(), chunk.size());
    port.RxCount = static_cast<std::int32_t>(chunk.size());
    receiver.Receive();
  }
};

TEST_F(Receivers, SignatureReceiverTakesOnlyAFourByteReplyFromTheManufacturer) {
  struct Case {
    const char* name;
    Bytes chunk;
    std::uint32_t word;
  };
  const Case cases[] = {
      {"valid reply", {0x05, 0x1E, 0x95, 0x02}, 0x051E9502},
      {"address 0", {0x00, 0x1E, 0x95, 0x02}, 0},
      {"not 0x1E", {0x05, 0x1F, 0x95, 0x02}, 0},
      {"3 bytes", {0x05, 0x1E, 0x95}, 0},
      {"5 bytes", {0x05, 0x1E, 0x95, 0x02, 0x00}, 0},
  };
  SignatureReceiver receiver(port);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receiver.GetSignature() = Signature(0x071E950F);
    Deliver(receiver, c.chunk);
    EXPECT_EQ(receiver.GetSignature().Word(), c.word);
  }
}

TEST_F(Receivers, ValidSignatureReplyFollowedByAnyOtherChunkLeavesNoSignature) {
  SignatureReceiver receiver(port);
  Deliver(receiver, {0x05, 0x1E, 0x95, 0x02});
  EXPECT_EQ(receiver.GetSignature().Address(), 5);
  Deliver(receiver, {0x05});
  EXPECT_TRUE(receiver.GetSignature() == 0u);
}

TEST_F(Receivers, FrameReceiverDecodesOnlyFourByteChunksNotStartingWithZero) {
  FrameReceiver receiver(port);
  receiver.SetDispatch(&dispatch);
  Deliver(receiver, {0x05, 0x81, 0x00});
  Deliver(receiver, {0x05, 0x81, 0x00, 0x01, 0x00});
  Deliver(receiver, {0x00, 0x81, 0x00, 0x01});
  EXPECT_TRUE(dispatch.Frames.empty());

  Deliver(receiver, {0x05, 0x81, 0x00, 0x01});
  Deliver(receiver, {0x05, 0x81, 0x01, 0x02});
  ASSERT_EQ(dispatch.Frames.size(), 2u);
  EXPECT_EQ(dispatch.Frames[0].Address, 5);
  EXPECT_EQ(dispatch.Frames[0].Code, 0x81);
  EXPECT_EQ(dispatch.Frames[0].Parameter, 1);
  EXPECT_EQ(dispatch.Frames[1].Parameter, 258);
  EXPECT_TRUE(dispatch.Data.empty());
}

TEST_F(Receivers, DataReceiverPassesEveryChunkUnchangedAsItsOwnContainer) {
  DataReceiver receiver(port);
  receiver.SetDispatch(&dispatch);
  Bytes full(COMport::BufferSize);
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<Bytes> chunks = {
      {0x05, 0x81, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x00}, {0xFF}, full};
  for (const Bytes& chunk : chunks) Deliver(receiver, chunk);
  ASSERT_EQ(dispatch.Data.size(), chunks.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dispatch.Data[i].Data, chunks[i]);
    EXPECT_EQ(dispatch.Data[i].Length, chunks[i].size());
    EXPECT_EQ(dispatch.Data[i].Capacity, chunks[i].size());
  }
  EXPECT_TRUE(dispatch.Frames.empty());
}

TEST_F(Receivers, ReceiversWithoutDispatchAndTheDefaultReceiverDropChunks) {
  FrameReceiver frames(port);
  DataReceiver data(port);
  DefaultReceiver idle;
  Deliver(frames, {0x05, 0x81, 0x00, 0x01});
  Deliver(data, {0x05});
  Deliver(idle, {0x05, 0x1E, 0x95, 0x02});
  SUCCEED();
}

}  // namespace
