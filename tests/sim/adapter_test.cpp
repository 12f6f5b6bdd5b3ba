// The bus with the USB adapter model on its reading side: what a reader gets in one Read.
#include <thread>

#include "buskit.h"

namespace {

using namespace std::chrono;
using Clock = steady_clock;

class Adapter : public BusTest {
 protected:
  static constexpr milliseconds Latency{16};

  void Start(std::size_t packet, nanoseconds latency = Latency) {
    bus->SetAdapter(latency, packet);
    LoaderSetup setup = SmallDevice(5);
    setup.Flash = Join(Repeat(0xA5, 64), Count(0, 64));
    bus->AddDevice(setup);
    Open();
  }

  // Sleeps until every byte the devices sent has arrived and the adapter's timer has
  // run out once more: all of it has been handed over, however late this thread is.
  void WaitAllHandedOver() {
    ASSERT_TRUE(bus->WaitQuiet(seconds(5)));
    const auto device = bus->DeviceCharacters();
    ASSERT_FALSE(device.empty());
    const auto latency = duration_cast<Clock::duration>(
        duration<double, std::milli>(static_cast<double>(Latency.count()) * Scale));
    std::this_thread::sleep_until(device.back().End + latency);
  }

  const Bytes follows1{0x05, 0xFB, 0x00, 0x01};
  const Bytes page1 = Join(Count(0, 64), {0x20, 0xF8});
};

TEST_F(Adapter, ALateReaderGetsTheFrameAndTheBlockInOneRead) {
  Start(62);
  for (microseconds timeout : {microseconds(0), microseconds(-1), microseconds(seconds(5))}) {
    SCOPED_TRACE(timeout.count());
    SendCommand(5, 0xFB, 0x00, 0x01);
    WaitAllHandedOver();
    std::uint8_t buffer[256];
    const ReadResult r = bus->Read(buffer, sizeof buffer, timeout);
    ASSERT_EQ(r.Status, ReadStatus::Data);
    EXPECT_EQ(Bytes(buffer, buffer + r.Count), Join(follows1, page1));
    EXPECT_EQ(bus->Read(buffer, sizeof buffer, microseconds(0)).Status, ReadStatus::Timeout);
  }
}

TEST_F(Adapter, ReadGivesAtMostMaxAndKeepsTheRest) {
  Start(62);
  SendCommand(5, 0xFB, 0x00, 0x01);
  WaitAllHandedOver();
  std::uint8_t buffer[256];
  Bytes got;
  for (std::size_t max : {std::size_t{3}, std::size_t{10}, std::size_t{256}}) {
    const ReadResult r = bus->Read(buffer, max, microseconds(0));
    ASSERT_EQ(r.Status, ReadStatus::Data);
    EXPECT_EQ(r.Count, std::min<std::size_t>(max, 70 - got.size()));
    got.insert(got.end(), buffer, buffer + r.Count);
  }
  EXPECT_EQ(got, Join(follows1, page1));
  EXPECT_EQ(bus->Read(buffer, 0, microseconds(0)).Status, ReadStatus::Timeout);
}

// Whenever the reader runs, it never gets a part of a packet: with 7-byte packets and a
// timer that does not run out during the test (10 minutes of line time), every Read
// returns a multiple of 7 of the 70 bytes of the answer, none before it has arrived.
TEST_F(Adapter, BytesComeInWholePacketsAndNeverBeforeTheyArrived) {
  Start(7, minutes(10));
  SendCommand(5, 0xFB, 0x00, 0x01);
  std::uint8_t buffer[256];
  Bytes got;
  std::vector<std::size_t> counts;
  std::vector<Clock::time_point> readAt;
  while (got.size() < 70) {
    const ReadResult r = bus->Read(buffer, sizeof buffer, seconds(5));
    ASSERT_EQ(r.Status, ReadStatus::Data);
    readAt.push_back(Clock::now());
    counts.push_back(r.Count);
    got.insert(got.end(), buffer, buffer + r.Count);
  }
  EXPECT_EQ(got, Join(follows1, page1));
  const auto device = bus->DeviceCharacters();
  std::size_t total = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    total += counts[i];
    EXPECT_EQ(total % 7, 0u) << i;
    EXPECT_GE(readAt[i], device[total - 1].End) << i;
  }
}

TEST_F(Adapter, AReadWaitsForAHandoverUntilItsTimeoutFromTheCall) {
  Start(62);
  std::uint8_t buffer[8];
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(bus->Read(buffer, sizeof buffer, milliseconds(20)).Status, ReadStatus::Timeout);
  EXPECT_GE(Clock::now() - start, milliseconds(20));
  bus->Interrupt();
  EXPECT_EQ(bus->Read(buffer, sizeof buffer, microseconds(-1)).Status, ReadStatus::Interrupted);
  SendCommand(5, 0xFF, 0x00, 0x00);
  Bytes got;  // the timer may run out in the middle of the reply
  while (got.size() < 4) {
    const ReadResult r = bus->Read(buffer, sizeof buffer, microseconds(-1));
    ASSERT_EQ(r.Status, ReadStatus::Data);
    got.insert(got.end(), buffer, buffer + r.Count);
  }
  EXPECT_EQ(got, (Bytes{0x05, 0x1E, 0x95, 0x0F}));
}

}  // namespace

namespace {

// The host's request for low latency: the model's timer runs at 1 ms, so a reply is
// handed over within two timer periods of its end, wherever the 16 ms timer stood.
TEST_F(Adapter, GrantedLowLatencyHandsARepliesOverWithinAMillisecond) {
  Start(62);
  EXPECT_EQ(bus->RequestLowLatency(),
            "low latency on; latency timer 16 ms -> 1 ms (simulated adapter)");
  for (int query = 0; query < 5; ++query) {
    SendCommand(5, 0xFF, 0x00, 0x00);
    ASSERT_TRUE(bus->WaitQuiet(seconds(5)));
    const auto device = bus->DeviceCharacters();
    ASSERT_FALSE(device.empty());
    std::this_thread::sleep_until(device.back().End + duration_cast<Clock::duration>(2ms * Scale));
    std::uint8_t buffer[16];
    const ReadResult r = bus->Read(buffer, sizeof buffer, microseconds(0));
    ASSERT_EQ(r.Status, ReadStatus::Data);
    EXPECT_EQ(Bytes(buffer, buffer + r.Count), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  }
}

TEST(AdapterRequest, RefusedWithoutTheModelOrWhenTheModelDoesNotGrantIt) {
  for (const bool withModel : {false, true}) {
    SCOPED_TRACE(withModel);
    SimBus bus(SimBusOptions{.AdapterLatency = withModel ? 16ms : 0ms, .AdapterLowLatency = false});
    ASSERT_TRUE(bus.Open("any", 9600));
    EXPECT_EQ(bus.RequestLowLatency(), "");
  }
}

}  // namespace
