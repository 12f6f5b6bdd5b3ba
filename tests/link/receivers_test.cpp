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

  // Plays the port's part without its threads: fills the buffer, the count and the quiet flag,
  // then calls the receiver directly.
  void Deliver(Receiver& receiver, const Bytes& piece, bool afterQuiet = false) {
    // Bytes of a longer piece before this one must not lie behind the new count, where a receiver
    // that reads too far would find plausible data.
    std::memset(port.RxBuffer, 0, sizeof port.RxBuffer);
    // An empty piece has no data pointer to copy from (memcpy must not get null).
    if (!piece.empty()) std::memcpy(port.RxBuffer, piece.data(), piece.size());
    port.RxCount = static_cast<std::int32_t>(piece.size());
    port.RxAfterQuiet = afterQuiet;
    receiver.Receive();
  }
  // Hands the chunk over in the pieces the receiver takes, as the port cuts it.
  void DeliverChunk(Receiver& receiver, const Bytes& chunk, bool afterQuiet = false) {
    std::size_t from = 0;
    while (from < chunk.size()) {
      const auto waiting = static_cast<std::int32_t>(chunk.size() - from);
      // The loop counts on a receiver taking at least one byte. Eight bytes for an empty frame
      // receiver go over as four and four.
      const auto piece = static_cast<std::size_t>(receiver.Takes(waiting));
      // Only the first piece can follow a quiet line; the others come from the same chunk without
      // a pause.
      Deliver(receiver, Bytes(chunk.begin() + from, chunk.begin() + from + piece),
              afterQuiet && from == 0);
      from += piece;
    }
  }
};

TEST_F(Receivers, SignatureReceiverTakesFourByteRepliesFromTheManufacturerHoweverTheyAreCut) {
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    // The four reply bytes with the first one highest, so 05 1E 95 02 gives 0x051E9502; 0 stands
    // for no valid reply.
    std::uint32_t word;
  };
  const Case cases[] = {
      {"valid reply", {{0x05, 0x1E, 0x95, 0x02}}, 0x051E9502},
      {"reply in two chunks", {{0x05, 0x1E}, {0x95, 0x02}}, 0x051E9502},
      {"reply byte by byte", {{0x05}, {0x1E}, {0x95}, {0x02}}, 0x051E9502},
      {"the same reply twice (a late repeat)",
       {{0x05, 0x1E, 0x95, 0x02, 0x05, 0x1E, 0x95, 0x02}},
       0x051E9502},
      {"address 0", {{0x00, 0x1E, 0x95, 0x02}}, 0},
      {"not 0x1E", {{0x05, 0x1F, 0x95, 0x02}}, 0},
      {"3 bytes", {{0x05, 0x1E, 0x95}}, 0},
      {"5 bytes", {{0x05, 0x1E, 0x95, 0x02, 0x00}}, 0},
      {"two devices' replies", {{0x05, 0x1E, 0x95, 0x02}, {0x07, 0x1E, 0x95, 0x0F}}, 0},
      {"other bytes, then a reply",
       {{0x05, 0x1F, 0x95, 0x02}, {0x05, 0x1E, 0x95, 0x02}},
       0x051E9502},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new receiver for each case, so that a cut reply such as the three-byte one cannot run on
    // into the next case.
    SignatureReceiver receiver(port);
    for (const Bytes& chunk : c.chunks) DeliverChunk(receiver, chunk);
    EXPECT_EQ(receiver.Settled().Word(), c.word);
  }
}

TEST_F(Receivers, SignatureReceiverForgetsABegunReplyAfterAQuietLine) {
  SignatureReceiver receiver(port);
  DeliverChunk(receiver, {0x05, 0x1E});
  // Without the quiet flag the receiver would hold 05 1E 05 1E 95 02, six bytes that are no reply.
  DeliverChunk(receiver, {0x05, 0x1E, 0x95, 0x02}, true);
  EXPECT_EQ(receiver.Settled().Word(), 0x051E9502u);
}

TEST_F(Receivers, FrameReceiverPutsFramesTogetherAndDropsThoseStartingWithZero) {
  FrameReceiver receiver(port);
  receiver.SetDispatch(&dispatch);
  // The whole four-byte group goes, not just its zero. Dropping one byte would leave 81 00 01 to
  // join with the next chunk.
  DeliverChunk(receiver, {0x00, 0x81, 0x00, 0x01});
  EXPECT_TRUE(dispatch.Frames.empty());
  DeliverChunk(receiver, {0x05, 0x81, 0x00});
  EXPECT_TRUE(dispatch.Frames.empty());
  // The 01 completes 05 81 00 01, and 05 81 begins the next frame, which the chunk after this ends
  // with 01 02: parameter 0x0102, or 258.
  DeliverChunk(receiver, {0x01, 0x05, 0x81});
  DeliverChunk(receiver, {0x01, 0x02});
  ASSERT_EQ(dispatch.Frames.size(), 2u);
  EXPECT_EQ(dispatch.Frames[0].Address, 5);
  EXPECT_EQ(dispatch.Frames[0].Code, 0x81);
  EXPECT_EQ(dispatch.Frames[0].Parameter, 1);
  EXPECT_EQ(dispatch.Frames[1].Parameter, 258);
  EXPECT_TRUE(dispatch.Data.empty());
}

// What the reader waits for before it hands a chunk over early: a whole frame, also
// right after one (a write's next page request), not the chunk gap.
TEST_F(Receivers, FrameReceiverAwaitsTheRestOfAFrameAndThenAWholeNextOne) {
  FrameReceiver receiver(port);
  receiver.SetDispatch(&dispatch);
  EXPECT_EQ(receiver.Awaits(), 4);
  DeliverChunk(receiver, {0x05, 0x81, 0x00});
  EXPECT_EQ(receiver.Awaits(), 1);
  DeliverChunk(receiver, {0x01});
  EXPECT_EQ(receiver.Awaits(), 4);
  // Six waiting bytes are cut after the frame, so whatever its handler switches to can get the
  // other two.
  EXPECT_EQ(receiver.Takes(6), 4);
  DeliverChunk(receiver, {0x05, 0x81, 0x00, 0x02});
  ASSERT_EQ(dispatch.Frames.size(), 2u);
  EXPECT_EQ(dispatch.Frames[1].Parameter, 2);
}

TEST_F(Receivers, FrameReceiverDropsABegunFrameAfterAQuietLineOrWhenTold) {
  FrameReceiver receiver(port);
  receiver.SetDispatch(&dispatch);
  DeliverChunk(receiver, {0x05, 0x81, 0x00});
  // Had the three old bytes stayed, 05 81 00 05 would have come out as a frame with parameter 5.
  DeliverChunk(receiver, {0x05, 0x81, 0x00, 0x02}, true);
  // A lone 07 without a quiet line after it; only DropPartial keeps it from becoming the address
  // of the next frame.
  DeliverChunk(receiver, {0x07});
  receiver.DropPartial();
  DeliverChunk(receiver, {0x05, 0x80, 0x00, 0x00});
  ASSERT_EQ(dispatch.Frames.size(), 2u);
  EXPECT_EQ(dispatch.Frames[0].Parameter, 2);
  EXPECT_EQ(dispatch.Frames[1].Code, 0x80);
}

TEST_F(Receivers, FrameReceiverDropsOneLateRepeatOfTheSignatureReply) {
  FrameReceiver receiver(port);
  receiver.SetDispatch(&dispatch);
  receiver.SetLateSignatureReply(std::array<std::uint8_t, 4>{0x05, 0x1E, 0x95, 0x02});
  DeliverChunk(receiver, {0x05, 0x1E, 0x95, 0x02, 0x05, 0x81, 0x00, 0x00});
  ASSERT_EQ(dispatch.Frames.size(), 1u);
  EXPECT_EQ(dispatch.Frames[0].Code, 0x81);
  // The same four bytes again now count as an ordinary frame, because the one allowed repeat was
  // used up by the chunk before.
  DeliverChunk(receiver, {0x05, 0x1E, 0x95, 0x02});
  EXPECT_EQ(dispatch.Frames.size(), 2u);
}

TEST_F(Receivers, DataReceiverPassesEveryChunkUnchangedAsItsOwnContainer) {
  DataReceiver receiver(port);
  receiver.SetDispatch(&dispatch);
  Bytes full(COMport::BufferSize);
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a shifted
  // or shortened copy shows.
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<Bytes> chunks = {
      {0x05, 0x81, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x00}, {0xFF}, full};
  // Each chunk goes over in one piece here, the largest filling the whole buffer. Bytes that look
  // like a frame, and zeros, must pass as data too.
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
  // Nothing can be observed from outside; the test passes if the three calls return without
  // touching the dispatch they do not have.
  SUCCEED();
}

}  // namespace
