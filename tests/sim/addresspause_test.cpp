// The pause after the address byte, as the device sees it on the line: a command whose
// first byte comes sooner is ignored. The pause is real time, whatever the time scale.
#include <thread>

#include "buskit.h"

namespace {

using namespace std::chrono;

class AddressPauseCheck : public BusTest {
 protected:
  // Sends the signature query with `pause` of real time after the address byte has left
  // and returns what the device answered.
  Bytes Query(milliseconds pause) {
    SendAddress(5);
    EXPECT_TRUE(bus->Drain());
    std::this_thread::sleep_for(pause);
    SendSpace({0xFF, 0x00, 0x00});
    return DeviceBytes();
  }

  // The quiet between the last address byte and the command byte after it, on the line.
  nanoseconds QuietAfterAddress() {
    const auto host = bus->HostCharacters();
    for (std::size_t i = host.size() - 1; i > 0; --i) {
      if (host[i - 1].NinthBit) return host[i].Start - host[i - 1].End;
    }
    ADD_FAILURE() << "no address byte";
    return {};
  }
};

TEST_F(AddressPauseCheck, ACommandSoonerThanTheDevicesPauseIsIgnoredAndNoted) {
  struct Case {
    const char* what;
    double scale;
    milliseconds devicePause;
    milliseconds hostPause;
    bool answered;
  };
  // Only outcomes that a late test thread cannot change: it can only make a pause longer.
  const Case cases[] = {
      {"the host's 4 ms, a hundred times faster", 0.01, 4ms, 4ms, true},
      {"the host's 4 ms at the real time", 1, 4ms, 4ms, true},
      {"the host's 4 ms, ten times slower", 10, 4ms, 4ms, true},
      {"a device that wants more than the host gives", 0.01, hours(1), 4ms, false},
      {"no check", 0.01, 0ms, 0ms, true},
  };
  const Bytes reply{0x05, 0x1E, 0x95, 0x0F};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus = std::make_shared<SimBus>(SimBusOptions{.TimeScale = c.scale});
    LoaderSetup setup = SmallDevice(5);
    setup.Timings.AddressPause = c.devicePause;
    bus->AddDevice(setup);
    Open();
    EXPECT_EQ(Query(c.hostPause), c.answered ? reply : Bytes{});
    EXPECT_EQ(bus->Counters(5).TooSoonCommands, c.answered ? 0 : 1);
    EXPECT_EQ(bus->Counters(5).FramesReceived, c.answered ? 1 : 0);
    EXPECT_EQ(bus->Notes().size(), c.answered ? 0u : 1u);
    bus->Close();
  }
}

// A host that does not wait: whether the device took the command follows the quiet on
// the line exactly (on an idle machine it is well under 4 ms, and the command ignored).
// The device then listens for its address again and answers a frame sent properly.
TEST_F(AddressPauseCheck, AHostThatDoesNotWaitIsIgnoredWheneverTheQuietIsShort) {
  bus->AddDevice(SmallDevice(5));
  Open();
  const Bytes answer = Query(0ms);
  const bool tooSoon = QuietAfterAddress() < 4ms;
  EXPECT_EQ(answer, tooSoon ? Bytes{} : (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  EXPECT_EQ(bus->Counters(5).TooSoonCommands, tooSoon ? 1 : 0);
  if (tooSoon) {
    ASSERT_EQ(bus->Notes().size(), 1u);
    const std::string note = bus->Notes()[0];
    // The quiet itself depends on the machine's load; only its form is fixed.
    EXPECT_EQ(note.rfind("device 5: command byte 0xFF began ", 0), 0u) << note;
    EXPECT_NE(note.find(" ms after its address byte, sooner than the address pause of 4.000 ms: "
                        "command ignored"),
              std::string::npos)
        << note;
  }
  bus->ClearWireLog();
  SendCommand(5, 0xFF, 0x00, 0x00);
  EXPECT_EQ(DeviceBytes(), (Bytes{0x05, 0x1E, 0x95, 0x0F}));
  // A loaded machine may have made the first quiet long enough: then both were taken.
  EXPECT_EQ(bus->Counters(5).FramesReceived, tooSoon ? 1 : 2);
}

}  // namespace
