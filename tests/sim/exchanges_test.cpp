// The loader's exchanges, byte for byte, with golden vectors written from the wire format.
#include "buskit.h"

namespace {

// The tests share one open bus with an erased device at address 5. SendCommand sends address,
// command, parameter high and low; SendSpace sends data with the ninth bit 0. ReadChunk takes one
// burst of the reply, so the order of the reads matters.
class Exchanges : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    bus->AddDevice(SmallDevice(5, 0x1E950F));
    Open();
  }
};

TEST_F(Exchanges, SignatureQueryIsAnsweredWithAddressAndSignature) {
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
}

TEST_F(Exchanges, OtherAddressesAndUnmarkedAddressBytesAreIgnored) {
  SendCommand(6, 0xFF, 0x00, 0x00);     // not its address
  SendSpace({0x05, 0xFF, 0x00, 0x00});  // its address, but with the ninth bit 0
  SendAddress(5);
  SendAddress(6);  // another address byte makes it ignore again
  // Were address 5 still in force, these three bytes would complete its frame and bring a
  // signature reply.
  SendSpace({0xFF, 0x00, 0x00});
  EXPECT_EQ(DeviceBytes(), Bytes{});
  EXPECT_EQ(bus->Counters(5).FramesReceived, 0);
}

TEST_F(Exchanges, BytesWrittenBeforeAnyParityCountAsNinthBitZero) {
  const Bytes frame{0x05, 0xFF, 0x00, 0x00};
  ASSERT_TRUE(bus->Write(frame.data(), frame.size()));
  EXPECT_EQ(DeviceBytes(), Bytes{});
  ASSERT_EQ(bus->HostCharacters().size(), 4u);
  EXPECT_FALSE(bus->HostCharacters()[0].NinthBit);
}

TEST_F(Exchanges, OnlyTheAddressedOfTwoDevicesAnswers) {
  bus->AddDevice(SmallDevice(6, 0x1E9403));
  SendCommand(6, 0xFF, 0x00, 0x00);
  EXPECT_EQ(DeviceBytes(), (Bytes{0x06, 0x1E, 0x94, 0x03}));
  // Emptying the log leaves DeviceBytes with the second reply alone; the counters below still
  // cover both commands.
  bus->ClearWireLog();
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(DeviceBytes(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  EXPECT_EQ(bus->Counters(6).FramesReceived, 1);
  EXPECT_EQ(bus->Counters(5).FramesReceived, 1);
}

// The device sets the pace: it asks for a page with 0x81 and the page index, and sends 0x80 after
// the last. The checksum brings the 16-bit sum of the data to zero and goes low byte first: 64
// times 0x01 is 0x0040, so 0xFFC0 is sent as C0 FF.
TEST_F(Exchanges, FlashWriteRequestsEveryPageAndLandsTheBytes) {
  SendCommand(5, 0xFE, 0x00, 0x01);  // last page index 1
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x01}));
  SendSpace(Join(Count(0, 64), {0x20, 0xF8}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x80, 0x00, 0x00}));

  const Bytes flash = bus->Flash(5);
  EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 64), Repeat(0x01, 64));
  EXPECT_EQ(Bytes(flash.begin() + 64, flash.begin() + 128), Count(0, 64));
  EXPECT_EQ(Bytes(flash.begin() + 128, flash.end()), Repeat(0xFF, 128));
  const LoaderCounters counters = bus->Counters(5);
  EXPECT_EQ(counters.PageRequests, (std::map<int, int>{{0, 1}, {1, 1}}));
  EXPECT_EQ(counters.BlocksReceived, 2);
  EXPECT_EQ(counters.BadBlocks, 0);
  EXPECT_TRUE(bus->WaitQuiet(std::chrono::seconds(5)));
  bus->WithDevice(5, [](LoaderDevice& d) { EXPECT_TRUE(d.Listening()); });
}

// Three bad blocks in a row for one page end the write. The right checksum is 0xF820, sent here as
// 21 F8, one too high. The error reply carries a byte address, not a page index: page 1 starts at
// 1 * 64 = 0x40. Nothing of the page reaches the flash.
TEST_F(Exchanges, BadBlockFromHostIsRequestedAgainThenFailsAtItsFirstByte) {
  SendCommand(5, 0xFE, 0x00, 0x01);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x01}));
  const Bytes badPage1 = Join(Count(0, 64), {0x21, 0xF8});
  SendSpace(badPage1);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x01}));  // the same page again
  SendSpace(badPage1);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x01}));
  SendSpace(badPage1);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x85, 0x00, 0x40}));  // write error at byte 0x40
  EXPECT_EQ(bus->Counters(5).BadBlocks, 3);
  EXPECT_EQ(bus->Counters(5).PageRequests.at(1), 3);
  const Bytes flash = bus->Flash(5);
  EXPECT_EQ(Bytes(flash.begin() + 64, flash.begin() + 128), Repeat(0xFF, 64));
}

TEST_F(Exchanges, GoodBlockAfterABadOneGoesOn) {
  SendCommand(5, 0xFE, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  // This time the high checksum byte is wrong, FE for FF.
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFE}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x80, 0x00, 0x00}));
}

// The flash has pages 0 to 3 and the EEPROM 32 bytes, so 4 and 0x21 are each one too many. Page
// 0x0100 would pass as page 0 if the high parameter byte were dropped. The 0x84 reply repeats the
// refused parameter.
TEST_F(Exchanges, OutOfRangeRequests) {
  struct Case {
    const char* what;
    Bytes command;  // command, parameter high, parameter low
    Bytes reply;
  };
  const Case cases[] = {
      {"write flash past the last page", {0xFE, 0x00, 0x04}, {0x05, 0x84, 0x00, 0x04}},
      {"read a page past the flash", {0xFB, 0x01, 0x00}, {0x05, 0x84, 0x01, 0x00}},
      {"write more EEPROM than there is", {0xFC, 0x00, 0x21}, {0x05, 0x84, 0x00, 0x21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendCommand(5, c.command[0], c.command[1], c.command[2]);
    EXPECT_EQ(ReadChunk(), c.reply);
  }
}

TEST_F(Exchanges, EepromWriteThenRead) {
  SendCommand(5, 0xFC, 0x00, 0x03);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x03}));
  SendSpace({0x01, 0x02, 0x03, 0xFA, 0xFF});
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x80, 0x00, 0x00}));
  EXPECT_EQ(bus->Eeprom(5), Join({0x01, 0x02, 0x03}, Repeat(0xFF, 29)));

  SendCommand(5, 0xFD, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0xFD, 0x00, 0x00}));
  // The read returns all 32 bytes, not just the three written: 6 + 29 * 255 = 0x1CE9, and 0x10000
  // - 0x1CE9 = 0xE317, sent as 17 E3.
  EXPECT_EQ(ReadChunk(), Join(Join({0x01, 0x02, 0x03}, Repeat(0xFF, 29)), {0x17, 0xE3}));
  EXPECT_EQ(bus->Counters(5).EepromRequests, 1);
}

// The EEPROM parameter is a byte count, so 0 means no data, while 0 for a flash write means one
// page. The sum of nothing is 0, and so is its checksum.
TEST_F(Exchanges, EmptyEepromWriteTakesJustTheChecksum) {
  SendCommand(5, 0xFC, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace({0x00, 0x00});
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x80, 0x00, 0x00}));
  EXPECT_EQ(bus->Eeprom(5), Repeat(0xFF, 32));
}

TEST_F(Exchanges, PageReadSendsThePageWithItsChecksum) {
  bus->WithDevice(5, [](LoaderDevice& d) { d.SetFlash(Join(Repeat(0xA5, 64), Count(0, 64))); });
  SendCommand(5, 0xFB, 0x00, 0x01);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0xFB, 0x00, 0x01}));
  EXPECT_EQ(ReadChunk(), Join(Count(0, 64), {0x20, 0xF8}));
  SendCommand(5, 0xFB, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0xFB, 0x00, 0x00}));
  EXPECT_EQ(ReadChunk(), Join(Repeat(0xA5, 64), {0xC0, 0xD6}));
  SendCommand(5, 0xFB, 0x00, 0x03);  // erased memory reads 0xFF
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0xFB, 0x00, 0x03}));
  EXPECT_EQ(ReadChunk(), Join(Repeat(0xFF, 64), {0x40, 0xC0}));
  EXPECT_EQ(bus->Counters(5).PageReads, (std::map<int, int>{{0, 1}, {1, 1}, {3, 1}}));
}

TEST_F(Exchanges, UnknownCommandIsUnsupported) {
  SendCommand(5, 0x10, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x83, 0x00, 0x00}));
}

// The late three bytes would complete a correct block if the device still waited, so the untouched
// EEPROM shows that the first two were thrown away.
TEST_F(Exchanges, ShortBlockIsDroppedAfterSilenceAndTheDeviceListensAgain) {
  SendCommand(5, 0xFC, 0x00, 0x03);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x03}));
  SendSpace({0x01, 0x02});
  QuietFor(std::chrono::milliseconds(300));  // the device gives up on a block after 100 ms
  SendSpace({0x03, 0xFA, 0xFF});
  EXPECT_EQ(DeviceBytes(), (Bytes{0x05, 0x81, 0x00, 0x03}));  // nothing after the request
  EXPECT_EQ(bus->Counters(5).DroppedBlocks, 1);
  EXPECT_EQ(bus->Eeprom(5), Repeat(0xFF, 32));
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
}

// No pause is needed here: the marked address byte ends the unfinished block and also starts the
// new frame.
TEST_F(Exchanges, AnAddressByteCutsABlockShort) {
  SendCommand(5, 0xFC, 0x00, 0x03);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x03}));
  SendSpace({0x01});
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  EXPECT_EQ(bus->Counters(5).DroppedBlocks, 1);
}

}  // namespace
