// The USB adapter model on its own, on a clock of the test's making: when each byte
// reaches the host.
#include "sim/usbadapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono;
using Clock = UsbAdapter::Clock;

const Clock::time_point Origin{};

Clock::time_point At(double ms) {
  return Origin + duration_cast<Clock::duration>(duration<double, std::milli>(ms));
}

TEST(UsbAdapter, BytesAreHandedOverAtAFullPacketOrWhenTheTimerRunsOut) {
  struct Check {
    double at;             // ms after the timer started
    std::size_t readable;  // bytes handed over by then, in all
  };
  struct Case {
    const char* what;
    std::size_t packet;
    std::vector<double> arrivals;  // ms, one byte each
    std::vector<Check> checks;
  };
  const Case cases[] = {
      {"a frame waits for the timer", 62, {1, 1.1, 1.2, 1.3}, {{15.9, 0}, {16, 4}}},
      {"a frame and a block 3 ms later come together",
       62,
       {1, 1.1, 1.2, 1.3, 4.3, 4.4, 4.5},
       {{4.5, 0}, {16, 7}}},
      {"a full packet goes at once, the rest at the timer started again",
       4,
       {1, 1.1, 1.2, 1.3, 1.4, 1.5},
       {{1.29, 0}, {1.3, 4}, {17.29, 4}, {17.3, 6}}},
      {"idle hand-overs keep the timer's phase", 62, {40}, {{47.9, 0}, {48, 1}}},
      {"a byte at the very end of a period waits for the next", 62, {16}, {{31.9, 0}, {32, 1}}},
      {"a block longer than a packet comes in pieces",
       2,
       {1, 2, 3, 4, 5},
       {{1.5, 0}, {2, 2}, {3.5, 2}, {4, 4}, {19.9, 4}, {20, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsbAdapter adapter(milliseconds(16), c.packet, Origin);
    std::size_t next = 0;
    std::size_t taken = 0;
    for (const Check& check : c.checks) {
      for (; next < c.arrivals.size() && c.arrivals[next] <= check.at; ++next)
        adapter.Arrive(At(c.arrivals[next]), static_cast<std::uint8_t>(next));
      adapter.RunTo(At(check.at));
      SCOPED_TRACE(check.at);
      EXPECT_EQ(taken + adapter.Readable(), check.readable);
      std::uint8_t buffer[64];
      const std::size_t count = adapter.Take(buffer, sizeof buffer);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(buffer[i], taken + i);  // in order
      taken += count;
    }
  }
}

TEST(UsbAdapter, TakeGivesAtMostMaxAndTellsTheNextHandover) {
  UsbAdapter adapter(milliseconds(16), 62, Origin);
  EXPECT_EQ(adapter.NextHandover(), Clock::time_point::max());
  for (int i = 0; i < 10; ++i) adapter.Arrive(At(1), static_cast<std::uint8_t>(i));
  EXPECT_EQ(adapter.NextHandover(), At(16));
  EXPECT_EQ(adapter.RoomInPacket(), 52u);
  adapter.RunTo(At(16));
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(adapter.Take(buffer, 3), 3u);
  EXPECT_EQ(buffer[2], 2);
  EXPECT_EQ(adapter.Readable(), 7u);
  EXPECT_EQ(adapter.Take(buffer, sizeof buffer), 7u);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(adapter.NextHandover(), Clock::time_point::max());
}

// The bus sleeps until the hand-over it predicts for a byte still on its way into an empty
// adapter; the prediction must be the hand-over that the byte then really gets.
TEST(UsbAdapter, TheHandoverOfAnArrivalIsForeseenExactly) {
  for (double arrival : {1.0, 15.999, 16.0, 16.001, 40.0, 48.0}) {
    SCOPED_TRACE(arrival);
    UsbAdapter adapter(milliseconds(16), 62, Origin);
    adapter.RunTo(At(0.5));
    const Clock::time_point foreseen = adapter.HandoverOfArrival(At(arrival));
    adapter.Arrive(At(arrival), 1);
    EXPECT_EQ(adapter.NextHandover(), foreseen);
    EXPECT_GT(foreseen, At(arrival));
  }
}

}  // namespace
