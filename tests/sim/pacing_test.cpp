// Pacing: characters take their time on the line and are never readable early. Only
// lower bounds are asserted; a loaded machine may always be later.
#include <thread>

#include "buskit.h"

namespace {

using namespace std::chrono;
using Clock = steady_clock;

// One character of 11 bits at 9600 baud.
constexpr nanoseconds Character9600(1'000'000'000LL * 11 / 9600);

nanoseconds ScaledBy(nanoseconds d, double scale) {
  return nanoseconds(static_cast<long long>(static_cast<double>(d.count()) * scale));
}

class Pacing : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    bus->AddDevice(SmallDevice(5));
  }

  // The wire log's characters are back to back at most: none starts before the one
  // before it has ended, and each lasts a character time.
  void ExpectNoOverlap(nanoseconds character) {
    const std::vector<WireCharacter> log = bus->WireLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_GE(log[i].End - log[i].Start, character - nanoseconds(1)) << i;
      if (i > 0) {
        EXPECT_GE(log[i].Start, log[i - 1].End) << i;
      }
    }
  }
};

TEST_F(Pacing, CharacterTimeAndChunkGapFollowBaudRateAndScale) {
  Open();
  EXPECT_EQ(bus->CharacterTime(), microseconds(12));  // 1146 us x 0.01, rounded up
  EXPECT_EQ(bus->ChunkGap(), microseconds(35));
  bus->SetTimeScale(1.0);
  EXPECT_EQ(bus->CharacterTime(), microseconds(1146));
  EXPECT_EQ(bus->ChunkGap(), microseconds(3438));
  bus->SetTimeScale(0);  // refused
  EXPECT_EQ(bus->TimeScale(), 1.0);
}

TEST_F(Pacing, AReplyIsNotReadableBeforeItsCharactersHaveCrossedTheLine) {
  bus->SetTimeScale(1.0);
  Open();
  const Clock::time_point sent = Clock::now();
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  // Four host characters out, four device characters back, at 9600 baud.
  EXPECT_GE(Clock::now() - sent, 8 * Character9600);
  ExpectNoOverlap(Character9600);
}

TEST_F(Pacing, EveryCharacterIsReadAfterItsArrivalTime) {
  Open();
  SendCommand(5, 0xFB, 0x00, 0x00);
  std::uint8_t buffer[256];
  std::vector<Clock::time_point> readAt;
  std::size_t total = 0;
  while (total < 4 + 66) {
    const ReadResult r = bus->Read(buffer, 1, seconds(5));
    ASSERT_EQ(r.Status, ReadStatus::Data);
    readAt.push_back(Clock::now());
    total += r.Count;
  }
  const std::vector<WireCharacter> device = bus->DeviceCharacters();
  ASSERT_EQ(device.size(), readAt.size());
  for (std::size_t i = 0; i < device.size(); ++i) EXPECT_GE(readAt[i], device[i].End) << i;
  ExpectNoOverlap(ScaledBy(Character9600, Scale));
}

// A reader that waits gets each burst whole (at most what it asks for), and never before
// the burst's last character has arrived: one wake-up per burst, not per character.
TEST_F(Pacing, AWaitingReaderGetsEachBurstWholeOnceItHasArrived) {
  Open();
  struct Read {
    std::size_t max;
    std::size_t count;  // what the read returns: the frame, the page block, or max of it
  };
  for (const std::vector<Read>& reads :
       {std::vector<Read>{{256, 4}, {256, 66}}, std::vector<Read>{{10, 4}, {10, 10}, {256, 56}}}) {
    SCOPED_TRACE(reads.size());
    bus->ClearWireLog();
    SendCommand(5, 0xFB, 0x00, 0x00);
    std::uint8_t buffer[256];
    std::size_t total = 0;
    for (const Read& read : reads) {
      const ReadResult r = bus->Read(buffer, read.max, seconds(5));
      const Clock::time_point returned = Clock::now();
      ASSERT_EQ(r.Status, ReadStatus::Data);
      EXPECT_EQ(r.Count, read.count);
      total += r.Count;
      const std::vector<WireCharacter> device = bus->DeviceCharacters();
      ASSERT_GE(device.size(), total);
      EXPECT_GE(returned, device[total - 1].End);
    }
    EXPECT_EQ(total, 4u + 66u);
  }
}

TEST_F(Pacing, DeviceTimesOnTheLine) {
  Open();
  const nanoseconds character = ScaledBy(Character9600, Scale);
  // Acknowledge gap: 6 characters (more than 2 ms at 9600 baud), before the page block.
  SendCommand(5, 0xFB, 0x00, 0x00);
  ASSERT_EQ(ReadAll().size(), 2u);
  std::vector<WireCharacter> device = bus->DeviceCharacters();
  ASSERT_EQ(device.size(), 4u + 66u);
  EXPECT_GE(device[4].Start - device[3].End, 6 * character);

  // Page write: 9 ms between the block and the next request.
  bus->ClearWireLog();
  SendCommand(5, 0xFE, 0x00, 0x01);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x00}));
  SendSpace(Join(Repeat(0x01, 64), {0xC0, 0xFF}));
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x01}));
  std::vector<WireCharacter> host = bus->HostCharacters();
  device = bus->DeviceCharacters();
  EXPECT_GE(device[4].Start - host.back().End, ScaledBy(milliseconds(9), Scale));

  // EEPROM: 3.3 ms per byte before the done reply.
  bus->ClearWireLog();
  SendCommand(5, 0xFC, 0x00, 0x03);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x03}));
  SendSpace({0x01, 0x02, 0x03, 0xFA, 0xFF});
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x80, 0x00, 0x00}));
  host = bus->HostCharacters();
  device = bus->DeviceCharacters();
  EXPECT_GE(device[4].Start - host.back().End, ScaledBy(microseconds(3 * 3300), Scale));
}

TEST_F(Pacing, LateReply) {
  Open();
  bus->WithDevice(5, [](LoaderDevice& d) { d.Timings().ReplyDelay = milliseconds(500); });
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  EXPECT_GE(bus->DeviceCharacters()[0].Start - bus->HostCharacters().back().End,
            ScaledBy(milliseconds(500), Scale));
}

TEST_F(Pacing, SetParityWaitsUntilEarlierCharactersHaveLeft) {
  bus->SetTimeScale(1.0);
  Open();
  const std::vector<std::uint8_t> bytes(4, 0x00);
  ASSERT_TRUE(bus->Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(bus->SetParity(Parity::Mark));
  EXPECT_GE(Clock::now(), bus->HostCharacters().back().End);
  const std::uint8_t address = 5;
  ASSERT_TRUE(bus->Write(&address, 1));
  EXPECT_TRUE(bus->HostCharacters().back().NinthBit);
}

TEST_F(Pacing, ALateReaderStillSeesTheFrameAndTheBlockApart) {
  Open();
  for (microseconds firstWait : {microseconds(-1), microseconds(seconds(5))}) {
    SCOPED_TRACE(firstWait.count());
    SendCommand(5, 0xFB, 0x00, 0x00);
    ASSERT_TRUE(bus->WaitQuiet(seconds(5)));
    std::this_thread::sleep_for(milliseconds(5));  // everything has arrived long ago
    std::uint8_t buffer[256];
    ReadResult r = bus->Read(buffer, sizeof buffer, firstWait);
    EXPECT_EQ(r.Status, ReadStatus::Data);
    EXPECT_EQ(r.Count, 4u);
    r = bus->Read(buffer, sizeof buffer, bus->ChunkGap());
    EXPECT_EQ(r.Status, ReadStatus::Timeout);
    r = bus->Read(buffer, sizeof buffer, firstWait);
    EXPECT_EQ(r.Status, ReadStatus::Data);
    EXPECT_EQ(r.Count, 66u);
    EXPECT_EQ(bus->Read(buffer, sizeof buffer, bus->ChunkGap()).Status, ReadStatus::Timeout);
  }
}

TEST_F(Pacing, ReadEndsByTimeoutInterruptOrClose) {
  Open();
  std::uint8_t buffer[8];
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(bus->Read(buffer, sizeof buffer, milliseconds(20)).Status, ReadStatus::Timeout);
  EXPECT_GE(Clock::now() - start, milliseconds(20));

  bus->Interrupt();  // before the Read: it returns at once
  EXPECT_EQ(bus->Read(buffer, sizeof buffer, microseconds(-1)).Status, ReadStatus::Interrupted);

  std::thread interrupter([&] {
    std::this_thread::sleep_for(milliseconds(10));
    bus->Interrupt();
  });
  EXPECT_EQ(bus->Read(buffer, sizeof buffer, microseconds(-1)).Status, ReadStatus::Interrupted);
  interrupter.join();

  std::thread closer([&] {
    std::this_thread::sleep_for(milliseconds(10));
    bus->Close();
  });
  EXPECT_EQ(bus->Read(buffer, sizeof buffer, microseconds(-1)).Status, ReadStatus::Failed);
  closer.join();
  EXPECT_FALSE(bus->IsOpen());
  EXPECT_FALSE(bus->Write(buffer, 1));
  EXPECT_FALSE(bus->SetParity(Parity::Mark));
}

TEST_F(Pacing, ReopenedBusKeepsTheDeviceMemory) {
  Open();
  SendCommand(5, 0xFC, 0x00, 0x03);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x81, 0x00, 0x03}));
  SendSpace({0x01, 0x02, 0x03, 0xFA, 0xFF});
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0x80, 0x00, 0x00}));
  bus->Close();
  EXPECT_EQ(bus->Eeprom(5)[2], 0x03);
  Open();
  EXPECT_FALSE(bus->Open("sim:test", Baud));  // already open
  SendCommand(5, 0xFD, 0x00, 0x00);
  EXPECT_EQ(ReadChunk(), (Bytes{0x05, 0xFD, 0x00, 0x00}));
  EXPECT_EQ(ReadChunk(), Join(Join({0x01, 0x02, 0x03}, Repeat(0xFF, 29)), {0x17, 0xE3}));
}

}  // namespace
