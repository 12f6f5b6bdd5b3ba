// Injected faults: what a faulty device puts on the line, chunk by chunk.
#include "buskit.h"

namespace {

// The flash is filled with known pages, 0xA5 in page 0 and 0..63 in page 1, so replies can be
// compared as literal bytes. The last two pages are not given.
class Faults : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    LoaderSetup setup = SmallDevice(5);
    setup.Flash = Join(Repeat(0xA5, 64), Count(0, 64));
    bus->AddDevice(setup);
    Open();
  }

  // The change works on the device's current faults, so fields set by an earlier call in the same
  // test stay in force unless they are set again.
  void Inject(const std::function<void(LoaderFaults&)>& change) {
    bus->WithDevice(5, [&](LoaderDevice& d) { change(d.Faults()); });
  }

  // Page 1 is the bytes 0..63, checksum F820, sent as 20 F8.
  std::vector<Bytes> ReadPage1() {
    // ReadAll keeps the chunks apart, so a comparison checks where the reply is divided as well as
    // its bytes.
    SendCommand(5, 0xFB, 0x00, 0x01);
    return ReadAll();
  }

  const Bytes follows1{0x05, 0xFB, 0x00, 0x01};
  const Bytes page1 = Count(0, 64);
};

TEST_F(Faults, NoAnswer) {
  Inject([](LoaderFaults& f) { f.NoAnswer = true; });
  SendCommand(5, 0xFF, 0x00, 0x00);
  SendCommand(5, 0xFB, 0x00, 0x01);
  EXPECT_EQ(DeviceBytes(), Bytes{});
}

// The fault raises the low checksum byte by one, 20 to 21, and leaves the data intact. It is used
// up block by block: two reads are bad, the third is good.
TEST_F(Faults, BadChecksumForTheNextBlocks) {
  Inject([](LoaderFaults& f) { f.BadChecksumBlocks = 2; });
  const std::vector<Bytes> bad{follows1, Join(page1, {0x21, 0xF8})};
  EXPECT_EQ(ReadPage1(), bad);
  EXPECT_EQ(ReadPage1(), bad);
  EXPECT_EQ(ReadPage1(), (std::vector<Bytes>{follows1, Join(page1, {0x20, 0xF8})}));
}

TEST_F(Faults, BadChecksumForOnePage) {
  Inject([](LoaderFaults& f) {
    f.BadChecksumBlocks = 1;
    f.BadChecksumPage = 1;
  });
  // The block of page 0 goes out correct and does not use up the count of 1, which is still there
  // for page 1.
  SendCommand(5, 0xFB, 0x00, 0x00);
  EXPECT_EQ(ReadAll(),
            (std::vector<Bytes>{{0x05, 0xFB, 0x00, 0x00}, Join(Repeat(0xA5, 64), {0xC0, 0xD6})}));
  EXPECT_EQ(ReadPage1(), (std::vector<Bytes>{follows1, Join(page1, {0x21, 0xF8})}));
  EXPECT_EQ(ReadPage1(), (std::vector<Bytes>{follows1, Join(page1, {0x20, 0xF8})}));
}

TEST_F(Faults, ReplyFromAnotherAddress) {
  Inject([](LoaderFaults& f) { f.ReplyAddress = 9; });
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));  // the signature reply keeps its address
  // Only the frame before the page carries an address; the data block has none that could change.
  EXPECT_EQ(ReadPage1(), (std::vector<Bytes>{{0x09, 0xFB, 0x00, 0x01}, Join(page1, {0x20, 0xF8})}));
  Inject([](LoaderFaults& f) { f.SignatureAddress = 7; });
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x07, 0x1E, 0x95, 0x0F}));
}

TEST_F(Faults, UnsupportedCommands) {
  Inject([](LoaderFaults& f) { f.Unsupported = {0xFB}; });
  SendCommand(5, 0xFB, 0x00, 0x01);
  EXPECT_EQ(ReadAll(), (std::vector<Bytes>{{0x05, 0x83, 0x00, 0x00}}));
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  Inject([](LoaderFaults& f) { f.UnsupportedAll = true; });
  for (int command : {0xFE, 0xFD, 0xFC, 0xFB, 0x42}) {
    SCOPED_TRACE(command);
    SendCommand(5, static_cast<std::uint8_t>(command), 0x00, 0x00);
    EXPECT_EQ(ReadAll(), (std::vector<Bytes>{{0x05, 0x83, 0x00, 0x00}}));
  }
  // "all" leaves the signature query alone, so such a device can still be identified ...
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  // ... while naming its code refuses it too.
  Inject([](LoaderFaults& f) { f.Unsupported = {0xFF}; });
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x83, 0x00, 0x00}));
}

// The extra zero bytes follow the checksum in the same chunk, so the block grows from 66 bytes to
// 67 and 69.
TEST_F(Faults, PageOverrun) {
  for (int extra : {1, 3}) {
    SCOPED_TRACE(extra);
    Inject([&](LoaderFaults& f) { f.Overrun = extra; });
    EXPECT_EQ(ReadPage1(),
              (std::vector<Bytes>{follows1, Join(Join(page1, {0x20, 0xF8}), Repeat(0x00, extra))}));
  }
}

// Offsets count from the start of the 66-byte block, checksum included: 64 cuts between data and
// checksum, 65 between the two checksum bytes. A cut at 0 or 66 would leave an empty piece. The
// frame before the block is not split.
TEST_F(Faults, BlockSplitOverSeveralChunks) {
  struct Case {
    const char* what;
    std::vector<std::size_t> splitAt;
    std::vector<Bytes> chunks;
  };
  const Case cases[] = {
      {"after 32 data bytes", {32}, {follows1, Count(0, 32), Join(Count(32, 32), {0x20, 0xF8})}},
      {"checksum on its own", {64}, {follows1, page1, {0x20, 0xF8}}},
      {"three pieces", {10, 64}, {follows1, Count(0, 10), Count(10, 54), {0x20, 0xF8}}},
      {"checksum split", {65}, {follows1, Join(page1, {0x20}), {0xF8}}},
      {"offsets outside the block are ignored",
       {0, 66, 500},
       {follows1, Join(page1, {0x20, 0xF8})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inject([&](LoaderFaults& f) { f.SplitAt = c.splitAt; });
    EXPECT_EQ(ReadPage1(), c.chunks);
  }
}

// The third frame gets no answer but is still counted, so the device goes on listening after it
// falls silent.
TEST_F(Faults, StopsAnsweringAfterFrames) {
  Inject([](LoaderFaults& f) { f.StopAfterFrames = 2; });
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  EXPECT_EQ(ReadPage1(), (std::vector<Bytes>{follows1, Join(page1, {0x20, 0xF8})}));
  EXPECT_EQ(ReadPage1(), std::vector<Bytes>{});
  EXPECT_EQ(bus->Counters(5).FramesReceived, 3);
}

// The one allowed frame is the write command, and its page request still goes out. The correct
// block that follows then brings neither a request for page 1 nor an error.
TEST_F(Faults, LostInTheMiddleOfAFlashWrite) {
  Inject([](LoaderFaults& f) { f.StopAfterFrames = 1; });
  SendCommand(5, 0xFE, 0x00, 0x01);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(DeviceBytes(), (Bytes{0x05, 0x81, 0x00, 0x00}));
}

// Address 0x46 is 70, which is offset 6 of page 1. Page 0 is written whole, then bytes 64 to 69
// take the new value, and the write stops there with the failing address in the reply.
TEST_F(Faults, FlashWriteErrorAtAChosenByte) {
  Inject([](LoaderFaults& f) { f.FlashWriteErrorAt = 0x46; });
  SendCommand(5, 0xFE, 0x00, 0x02);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x01}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x85, 0x00, 0x46}));
  const Bytes flash = bus->Flash(5);
  EXPECT_EQ(Bytes(flash.begin() + 64, flash.begin() + 70), Repeat(0x01, 6));
  EXPECT_EQ(Bytes(flash.begin() + 70, flash.begin() + 128), Count(6, 58));  // kept what it held
}

// Only byte 0 is stored before the error at byte 1; the other 31 bytes stay erased.
TEST_F(Faults, EepromWriteErrorAtAChosenByte) {
  Inject([](LoaderFaults& f) { f.EepromWriteErrorAt = 1; });
  SendCommand(5, 0xFC, 0x00, 0x03);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x03}));
  SendSpace({0x01, 0x02, 0x03, 0xFA, 0xFF});
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x85, 0x00, 0x01}));
  EXPECT_EQ(bus->Eeprom(5), Join({0x01}, Repeat(0xFF, 31)));
}

// A write up to page 2 is accepted at first, and the refusal comes only when page 1 is due. This
// differs from a last page beyond the real flash, which is refused before any page is requested. A
// read of page 1 gets the refusal alone, with no block after it.
TEST_F(Faults, OutOfRangeFromAChosenPage) {
  Inject([](LoaderFaults& f) { f.OutOfRangeFromPage = 1; });
  SendCommand(5, 0xFE, 0x00, 0x02);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x84, 0x00, 0x01}));
  EXPECT_EQ(ReadPage1(), (std::vector<Bytes>{{0x05, 0x84, 0x00, 0x01}}));
}

TEST_F(Faults, FaultsFromTheSetupAndSetFaults) {
  LoaderSetup setup = SmallDevice(6, 0x1E9403);
  setup.Faults.UnsupportedAll = true;
  bus->AddDevice(setup);
  SendCommand(6, 0xFB, 0x00, 0x00);
  EXPECT_EQ(ReadAll(), (std::vector<Bytes>{{0x06, 0x83, 0x00, 0x00}}));
  // SetFaults takes a complete set of faults, here the defaults, where Inject changes single
  // fields. An address without a device throws, as the last check shows for 7.
  bus->SetFaults(6, LoaderFaults{});
  SendCommand(6, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x06, 0x1E, 0x94, 0x03}));
  EXPECT_THROW(bus->SetFaults(7, LoaderFaults{}), std::out_of_range);
}

}  // namespace
