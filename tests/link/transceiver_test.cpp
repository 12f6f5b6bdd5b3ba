// The Transceiver on a fake line: what each operation puts on the wire, which
// receiver it leaves active, and how port failures are reported.
#include "link/transceiver.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cerrno>
#include <thread>

#include "image/datacontainer.h"
#include "linktestsupport.h"
#include "transceiverpeek.h"

namespace {

using Clock = std::chrono::steady_clock;
using Strings = std::vector<std::string>;

constexpr std::chrono::milliseconds GenerousWait{1000};

// The wire notation of these tests: each byte in hex, then the parity it left with, M for MARK and
// S for SPACE. This is the signature query to address 5 with parameter 0.
const Strings Query5 = {"05M", "FFS", "00S", "00S"};

DataContainer Container(const Bytes& bytes) {
  return DataContainer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

Strings Repeat(const Strings& part, int times) {
  Strings all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// True for the write that completes a signature query (its command bytes).
bool IsQuery(const FakeSerialDevice::WriteRecord& write) {
  return write.Bytes == Bytes{CMD_SIGNATURE, 0x00, 0x00} && write.SentWith == Parity::Space;
}

// The port comes from the FakePort base, which is built before the transceiver member and
// destroyed after it, so the transceiver never refers to a port that is gone.
class TransceiverTest : public ::testing::Test, public FakePort {
 protected:
  explicit TransceiverTest(const ProtocolTimings& timings = {}) : transceiver(port, timings) {}

  Transceiver transceiver;
  RecordingDispatch dispatch;
  Strings reports;

  void SetUp() override {
    transceiver.SetPortErrorReporter([this](const std::string& text) { reports.push_back(text); });
    transceiver.SetReplyDispatch(&dispatch);
    // Makes the default receiver the active one before the port opens, so that bytes arriving
    // before the first operation are dropped.
    transceiver.StopListening();
    ASSERT_TRUE(transceiver.Open("fake", 115200));
  }
  Strings WireSoFar() {
    // Sends are finished by the port's writer; without this wait the record could still lack the
    // last bytes.
    port.WaitForWriter();
    return Wire(fake->Writes());
  }
  // Answers every signature query with the bursts the n-th query gets (0-based; the
  // last entry for all later ones).
  void AnswerQueries(std::vector<std::vector<Bytes>> answers) {
    // The lambda's own captures are const, so the count lives behind a shared pointer, where it
    // can still be raised and copies of the responder share it.
    auto queries = std::make_shared<std::size_t>(0);
    fake->SetResponder(
        [answers, queries](FakeSerialDevice& device, const FakeSerialDevice::WriteRecord& write) {
          // Prefix and address are separate writes. They get no answer and do not move the count
          // on.
          if (!IsQuery(write)) return;
          // With two entries the queries get entries 0, 1, 1, 1. The list must hold at least one
          // entry, or the subtraction would wrap around.
          const std::size_t n = std::min((*queries)++, answers.size() - 1);
          for (const Bytes& burst : answers[n]) device.Feed(burst);
        });
  }
};

// Signature waits long enough that a reply processed within them never depends on the
// machine's speed.
class TransceiverGenerousWait : public TransceiverTest {
 protected:
  TransceiverGenerousWait() : TransceiverTest({.SignatureWait = GenerousWait}) {}
};

// Signature waits long enough for a timer to fall due inside one.
class TransceiverLongWait : public TransceiverTest {
 protected:
  TransceiverLongWait() : TransceiverTest({.SignatureWait = std::chrono::milliseconds(300)}) {}
};

TEST_F(TransceiverTest, TransmitSendsAddressWithMarkThenCommandAndParameterWithSpace) {
  transceiver.Transmit(CommandFrame(0x05, CMD_READ_PAGE, 0x1234));
  EXPECT_EQ(WireSoFar(), (Strings{"05M", "FBS", "12S", "34S"}));
  // The command bytes wait for the address pause.
  const auto switches = fake->ParitySwitches();
  // One switch to MARK for the address and one to SPACE for the three command bytes; the time
  // between them contains the address pause.
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_GE(switches[1].At - switches[0].At, std::chrono::milliseconds(4));
}

TEST_F(TransceiverTest, SendBlockAppendsTheChecksumLowByteFirstWithSpaceAndNoAddress) {
  // The checksum brings the 16-bit sum to zero: 1 + 2 + 3 = 6, and 0x10000 - 6 = 0xFFFA, sent as
  // FA FF. An empty block sums to 0 and still sends its two checksum bytes.
  ASSERT_TRUE(transceiver.SendBlock(Container({0x01, 0x02, 0x03})));
  ASSERT_TRUE(transceiver.SendBlock(DataContainer()));
  EXPECT_EQ(WireSoFar(), (Strings{"01S", "02S", "03S", "FAS", "FFS", "00S", "00S"}));
}

TEST_F(TransceiverTest, SendBlockOfTheLargestBlockFitsTheBuffer) {
  Bytes block(MaxBlockData, 0x80);  // sums to 0x80000: checksum 0
  ASSERT_TRUE(transceiver.SendBlock(Container(block)));
  port.WaitForWriter();
  ASSERT_EQ(fake->Writes().size(), 1u);
  // The two zeros are the checksum, so one single write must carry the 4096 data bytes and these
  // two behind them.
  block.push_back(0x00);
  block.push_back(0x00);
  EXPECT_EQ(fake->Writes()[0].Bytes, block);
}

TEST_F(TransceiverTest, SendBlockLongerThanTheBufferAllowsIsRefusedWithAMessage) {
  // One byte over the limit. The refusal comes before anything is queued, and it is no port
  // failure: the port stays open.
  EXPECT_FALSE(transceiver.SendBlock(Container(Bytes(MaxBlockData + 1, 0x11))));
  EXPECT_EQ(reports,
            (Strings{"A block of 4097 bytes is longer than the 4096 bytes one send can carry; "
                     "nothing was sent."}));
  EXPECT_TRUE(WireSoFar().empty());
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(TransceiverTest, EachOperationSelectsItsReceiver) {
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Default(transceiver));
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(0x05, CMD_WRITE_FLASH, 1)));
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Frame(transceiver));
  ASSERT_TRUE(transceiver.SendBlock(Container({0x01})));
  // After a block the transceiver waits for a frame again, since the device answers blocks with
  // frames. Only ListenForData selects the data receiver.
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Frame(transceiver));
  transceiver.ListenForData(3);
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Data(transceiver));
  transceiver.StopListening();
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Default(transceiver));
  // Choosing a receiver puts nothing on the wire. The block 01 brings the checksum 0xFFFF, so its
  // three bytes are 01 FF FF.
  EXPECT_EQ(WireSoFar(), (Strings{"05M", "FES", "00S", "01S", "01S", "FFS", "FFS"}));
}

TEST_F(TransceiverTest, AcknowledgeProcessedSwitchesTheFollowingChunksToData) {
  // The handlers drive the reception: the frame handler switches to data before the next chunk is
  // handed out, and the data handler's new command switches back to frames. If either came too
  // late, the middle chunk would count as a frame or the last one as data.
  dispatch.OnFrame = [&](const ReplyFrame& frame) {
    // A block of unknown length: the quiet line ends it.
    if (frame.Code == REPLY_PAGE_FOLLOWS) transceiver.ListenForData(0);
  };
  dispatch.OnData = [&](const DataContainer&) {
    transceiver.SendCommand(CommandFrame(0x05, CMD_READ_PAGE, 4));
  };
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(0x05, CMD_READ_PAGE, 3)));
  fake->Feed({0x05, 0xFB, 0x00, 0x03});
  fake->Feed({0x05, 0x81, 0x00, 0x01});  // data that look like a frame
  fake->Feed({0x05, 0xFB, 0x00, 0x04});  // a frame again after the next request
  ASSERT_TRUE(ProcessEventsUntil([&] { return dispatch.Order.size() == 3; }));
  EXPECT_EQ(dispatch.Order, (std::vector<char>{'F', 'D', 'F'}));
  EXPECT_EQ(dispatch.Data[0].Data, (Bytes{0x05, 0x81, 0x00, 0x01}));
  EXPECT_EQ(dispatch.Frames[1].Parameter, 4);
}

// However the line cuts a frame and the block after it into chunks, the frame reaches
// the frame receiver alone and the block, byte for byte, the data receiver.
TEST_F(TransceiverTest, FrameAndBlockArriveTheSameHoweverTheLineCutsThem) {
  const Bytes frame = {0x05, 0xFB, 0x00, 0x03};
  Bytes block(18);
  // The block holds 0x81 to 0x92, 18 distinct values, so a lost, doubled or swapped byte changes
  // the result. In the joined bytes the frame is 0 to 3 and the block 4 to 21; part(0, 9) is the
  // frame with five block bytes.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x81 + i);
  Bytes all = frame;
  all.insert(all.end(), block.begin(), block.end());
  const auto part = [&](std::size_t from, std::size_t to) {
    return Bytes(all.begin() + from, all.begin() + to);
  };
  struct Burst {
    Bytes bytes;
    bool joined;  // read in one chunk with the burst before
  };
  struct Case {
    const char* name;
    std::vector<Burst> bursts;
  };
  const Case cases[] = {
      {"frame and block in one chunk", {{all, false}}},
      {"frame, then block", {{part(0, 4), false}, {part(4, 22), false}}},
      {"frame with the first block bytes, then the rest",
       {{part(0, 9), false}, {part(9, 22), false}}},
      {"block in many pieces",
       {{part(0, 4), false},
        {part(4, 5), false},
        {part(5, 20), false},
        {part(20, 21), false},
        {part(21, 22), false}}},
      {"frame cut in two within one read", {{part(0, 2), false}, {part(2, 22), true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded anew for each case, so the counts below start from zero.
    RecordingDispatch seen;
    // A block of unknown length: the cuts of the line alone decide the chunks.
    seen.OnFrame = [&](const ReplyFrame&) { transceiver.ListenForData(0); };
    transceiver.SetReplyDispatch(&seen);
    // Also brings the frame receiver back, which the case before left switched to data.
    ASSERT_TRUE(transceiver.SendCommand(CommandFrame(0x05, CMD_READ_PAGE, 3)));
    for (const Burst& burst : c.bursts) {
      if (burst.joined) {
        fake->FeedJoined(burst.bytes);
      } else {
        fake->Feed(burst.bytes);
      }
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return fake->Drained(); }));
    // A drained line only means that the port has read the bytes. Chunks still on their way
    // through the event loop get this time to arrive, and so would a frame too many.
    ProcessEventsFor(std::chrono::milliseconds(10));
    ASSERT_EQ(seen.Frames.size(), 1u);
    EXPECT_EQ(seen.Frames[0].Parameter, 3);
    Bytes data;
    for (const auto& chunk : seen.Data)
      data.insert(data.end(), chunk.Data.begin(), chunk.Data.end());
    EXPECT_EQ(data, block);
  }
}

TEST_F(TransceiverTest, AFrameBegunBeforeAQuietLineIsDropped) {
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(0x05, CMD_WRITE_FLASH, 0)));
  // The two feeds count as separated by a quiet line. Without that rule 05 81 would join with 05
  // 80 into a wrong frame, and 00 00 would be left over.
  fake->Feed({0x05, 0x81});  // noise, or a frame cut short
  fake->Feed({0x05, 0x80, 0x00, 0x00});
  ASSERT_TRUE(ProcessEventsUntil([&] { return dispatch.Frames.size() == 1; }));
  ProcessEventsFor(std::chrono::milliseconds(10));
  ASSERT_EQ(dispatch.Frames.size(), 1u);
  EXPECT_EQ(dispatch.Frames[0].Code, REPLY_DONE);
}

// Bytes read in one chunk with a reply came before the host's answer to it, so they
// cannot be the device's reply to that answer.
TEST_F(TransceiverTest, TheRestOfAChunkAfterAnAnsweredFrameIsDropped) {
  dispatch.OnFrame = [&](const ReplyFrame&) { transceiver.SendBlock(Container({0x01})); };
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(0x05, CMD_WRITE_FLASH, 0)));
  // The first four bytes are answered by SendBlock; the other four would read as REPLY_DONE.
  // Sending discards the rest of the chunk, whereas ListenForData in a handler keeps it, because
  // there the rest is the beginning of the block.
  fake->Feed({0x05, 0x81, 0x00, 0x00, 0x05, 0x80, 0x00, 0x00});
  ASSERT_TRUE(ProcessEventsUntil([&] { return fake->Drained(); }));
  ProcessEventsFor(std::chrono::milliseconds(10));
  ASSERT_EQ(dispatch.Frames.size(), 1u);
  EXPECT_EQ(dispatch.Frames[0].Code, REPLY_REQUEST);
}

TEST_F(TransceiverTest, SignatureQueryWithoutAnswerMakesFourAttemptsOfAtLeast100Ms) {
  const Clock::time_point start = Clock::now();
  const Signature signature = transceiver.ReadSignature(0x05);
  // Four unanswered attempts of at least 100 ms each.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_TRUE(signature == 0u);
  EXPECT_EQ(WireSoFar(), Repeat(Query5, 4));
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Default(transceiver));
  // Each next query waits for the 100 ms after the one before.
  const auto switches = fake->ParitySwitches();
  ASSERT_EQ(switches.size(), 8u);
  // Each attempt switches twice, to MARK at even places and to SPACE at odd ones. So place 2 is
  // the second query's address and place 1 the first query's command bytes, and the wait lies
  // between them.
  for (std::size_t i = 2; i < switches.size(); i += 2) {
    EXPECT_GE(switches[i].At - switches[i - 1].At, std::chrono::milliseconds(100));
  }
}

TEST_F(TransceiverGenerousWait, AnsweredSignatureQueryStopsAfterOneAttempt) {
  // The long wait keeps a slow machine from starting a second attempt before the reply is
  // processed, which would spoil the count on the wire.
  AnswerQueries({{{0x05, 0x1E, 0x95, 0x02}}});
  const Signature signature = transceiver.ReadSignature(0x05);
  EXPECT_EQ(signature.Address(), 5);
  EXPECT_EQ(signature.ToHex(), "1E9502");
  EXPECT_EQ(WireSoFar(), Query5);
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Default(transceiver));
}

TEST_F(TransceiverGenerousWait, ReplyFollowedByAnotherChunkInTheSameWaitCountsAsUnanswered) {
  // The first query gets a good reply and then a stray byte, five bytes in all, which is not a
  // valid reply. The second gets the reply alone, so exactly two queries are on the wire.
  AnswerQueries({{{0x05, 0x1E, 0x95, 0x02}, {0x00}}, {{0x05, 0x1E, 0x95, 0x02}}});
  const Signature signature = transceiver.ReadSignature(0x05);
  EXPECT_EQ(signature.ToHex(), "1E9502");
  EXPECT_EQ(WireSoFar(), Repeat(Query5, 2));
}

// The query's waits take the reply and nothing else: a timer due meanwhile (the
// watchdog of an exchange still waiting) fires only once the query has returned, so it
// cannot switch the reception away from the signature receiver halfway.
TEST_F(TransceiverLongWait, SignatureQueryWaitsProcessChunksButNoOtherEvents) {
  // Leaving the first query unanswered makes its 300 ms wait run out in full, so the 10 ms timer
  // is certain to fall due inside it.
  AnswerQueries({{}, {{0x05, 0x1E, 0x95, 0x02}}});
  bool fired = false;
  const Receiver* activeWhenFired = nullptr;
  QTimer::singleShot(std::chrono::milliseconds(10), [&] {
    fired = true;
    activeWhenFired = TransceiverPeek::Active(transceiver);
    // If the timer did fire during the query, this would take the reception away and the second
    // query's reply would be lost.
    transceiver.StopListening();
  });
  const Signature signature = transceiver.ReadSignature(0x05);
  EXPECT_FALSE(fired);
  EXPECT_EQ(signature.ToHex(), "1E9502");
  EXPECT_EQ(WireSoFar(), Repeat(Query5, 2));
  // The timer's lambda refers to locals of this test, so it has to run before they go. By then the
  // query has put the default receiver back.
  ASSERT_TRUE(ProcessEventsUntil([&] { return fired; }));
  EXPECT_EQ(activeWhenFired, TransceiverPeek::Default(transceiver));
}

TEST_F(TransceiverGenerousWait, ReplyAddressIsNotComparedWithTheAddressAsked) {
  // Address 7 answers a query to address 5. The reply is accepted, and the caller learns from
  // Address() who answered.
  AnswerQueries({{{0x07, 0x1E, 0x94, 0x03}}});
  const Signature signature = transceiver.ReadSignature(0x05);
  EXPECT_EQ(signature.Address(), 7);
  EXPECT_EQ(signature.ToHex(), "1E9403");
}

TEST_F(TransceiverTest, PrefixGoesWithSpaceAheadOfEachQueryAndIsFollowedBy100Ms) {
  ASSERT_TRUE(transceiver.SetPrefix(Container({0xAA, 0x0D})));
  EXPECT_TRUE(transceiver.PrefixEnabled());
  // No responder is set, so all four attempts run and each must send the prefix anew.
  transceiver.ReadSignature(0x05);
  Strings attempt = {"AAS", "0DS"};
  attempt.insert(attempt.end(), Query5.begin(), Query5.end());
  EXPECT_EQ(WireSoFar(), Repeat(attempt, 4));
  // Per attempt three writes: prefix (SPACE), address (MARK), command (SPACE).
  const auto writes = fake->Writes();
  ASSERT_EQ(writes.size(), 12u);
  // Steps from prefix to prefix: i is the prefix, i + 1 the address and i + 2 the command bytes,
  // so 12 writes are four attempts.
  for (std::size_t i = 0; i < writes.size(); i += 3) {
    EXPECT_GE(writes[i + 1].At - writes[i].At, std::chrono::milliseconds(100));
    EXPECT_GE(writes[i + 2].At - writes[i + 1].At, std::chrono::milliseconds(4));
  }
}

TEST_F(TransceiverTest, PrefixMustFitTheTransmitBuffer) {
  EXPECT_FALSE(transceiver.SetPrefix(
      DataContainer(Bytes(COMport::BufferSize + 1, 1).data(), COMport::BufferSize + 1)));
  EXPECT_FALSE(transceiver.PrefixBytes().has_value());
  EXPECT_FALSE(transceiver.PrefixEnabled());
  // An empty prefix is accepted and kept, but it does not count as enabled; the refused one before
  // it left no prefix at all. A prefix carries no checksum, so it may fill the whole buffer.
  EXPECT_TRUE(transceiver.SetPrefix(DataContainer()));
  EXPECT_TRUE(transceiver.PrefixBytes().has_value());
  EXPECT_FALSE(transceiver.PrefixEnabled());
  EXPECT_TRUE(transceiver.SetPrefix(Container(Bytes(COMport::BufferSize, 0x33))));
  EXPECT_TRUE(transceiver.PrefixEnabled());
}

TEST_F(TransceiverTest, FailingSendShowsThePortErrorOnceForEachSend) {
  port.Name = "/dev/ttyS3";
  // The parity switch comes before the bytes, so a send that fails there has written nothing, as
  // the last check confirms.
  fake->FailSetParity(EIO);
  EXPECT_FALSE(transceiver.SendCommand(CommandFrame(0x05, CMD_WRITE_FLASH, 0)));
  EXPECT_EQ(reports, (Strings{"Port /dev/ttyS3 error."}));
  // The receiver is chosen before the send is tried, so it stays selected although the send
  // failed.
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Frame(transceiver));
  EXPECT_FALSE(port.IsOpen());
  // The first failure closed the port. Sends on the closed port fail too, each with its own
  // report, which makes three.
  EXPECT_FALSE(transceiver.SendCommand(CommandFrame(0x05, CMD_WRITE_FLASH, 0)));
  EXPECT_FALSE(transceiver.SendBlock(Container({0x01})));
  EXPECT_EQ(reports.size(), 3u);
  // Transmit hands the error to its caller as an exception and reports nothing, so the count stays
  // at three.
  EXPECT_THROW(transceiver.Transmit(CommandFrame(0x05, CMD_SIGNATURE, 0)), PortError);
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_TRUE(fake->Writes().empty());
}

TEST_F(TransceiverTest, SignatureQueryOnAFailedPortReturnsAtOnceLeavingItsReceiver) {
  fake->FailSetParity(EIO);
  const Signature signature = transceiver.ReadSignature(0x05);
  EXPECT_TRUE(signature == 0u);
  // One report, not four: the first failed send ends the query without further attempts. The step
  // that puts the default receiver back is skipped as well, so the signature receiver stays
  // active.
  EXPECT_EQ(reports, (Strings{"Port fake error."}));
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Signature(transceiver));
}

TEST(TransceiverOpen, PortThatDoesNotExistIsReportedWithItsName) {
  COMport port;
  Transceiver transceiver(port);
  Strings reports;
  transceiver.SetPortErrorReporter([&](const std::string& text) { reports.push_back(text); });
  transceiver.StopListening();
  EXPECT_FALSE(transceiver.Open("/dev/nonexistent", 115200));
  EXPECT_EQ(reports, (Strings{"Port /dev/nonexistent error."}));
  EXPECT_FALSE(port.IsOpen());
  // The reason for the failed open must still be readable afterwards, though the port is closed.
  EXPECT_EQ(port.LastErrno, ENOENT);
}

TEST(TransceiverOpen, DefaultReporterWritesTheTextToStandardError) {
  COMport port;
  Transceiver transceiver(port);
  ::testing::internal::CaptureStderr();
  // No reporter is set here, so the text goes to standard error with a line end added.
  EXPECT_FALSE(transceiver.Open("/dev/nonexistent", 9600));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Port /dev/nonexistent error.\n");
}

TEST(TransceiverLifetime, PortOutlivingTheTransceiverKeepsNoReceiverOfIt) {
  COMport port;
  {
    Transceiver transceiver(port);
    // Makes the port point at a receiver that belongs to the transceiver, which is destroyed at
    // the end of this block.
    transceiver.ListenForData(3);
  }
  // The transceiver's destructor has to clear the pointer; otherwise the port would deliver its
  // next chunk to a destroyed receiver.
  EXPECT_EQ(port.ActiveReceiver, nullptr);
}

}  // namespace
