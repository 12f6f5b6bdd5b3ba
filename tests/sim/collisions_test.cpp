// Half-duplex collisions: a host character and a device character that overlap on the
// line both arrive damaged, every data bit inverted.
#include "buskit.h"

namespace {

Bytes Inverted(const Bytes& bytes) {
  Bytes inverted;
  inverted.reserve(bytes.size());
  for (const std::uint8_t b : bytes) inverted.push_back(static_cast<std::uint8_t>(b ^ 0xFF));
  return inverted;
}

class Collisions : public BusTest {
 protected:
  void Start(bool echo) {
    bus = std::make_shared<SimBus>(SimBusOptions{.TimeScale = Scale, .Echo = echo});
    bus->AddDevice(SmallDevice(5));
    Open();
  }

  // Which characters of the wire log collided, host's and devices' apart.
  static std::vector<bool> CollidedOf(const std::vector<WireCharacter>& characters) {
    std::vector<bool> collided;
    for (const WireCharacter& c : characters) collided.push_back(c.Collided);
    return collided;
  }

  // Everything the host's receiver got, once the line is quiet.
  Bytes Received() {
    Bytes all;
    for (const Bytes& chunk : ReadAll()) all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
  }
};

// The host sends eight bytes more right behind a signature query: the device answers at
// once and its four characters fall on the first four of them, character for character.
TEST_F(Collisions, AnAnswerIntoTheHostsBytesDamagesBothSides) {
  for (bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "with echo" : "without echo");
    Start(echo);
    SendAddress(5);
    ASSERT_TRUE(bus->Drain());
    std::this_thread::sleep_for(AddressPause);
    const Bytes extra = Count(0x11, 8);
    SendSpace(Join({0xFF, 0x00, 0x00}, extra));
    const Bytes answer = Inverted({0x05, 0x1E, 0x95, 0x0F});
    // The echo gives back the host's characters as they were on the line, damaged too.
    const Bytes echoed =
        Join(Join({0x05, 0xFF, 0x00, 0x00}, Inverted(Count(0x11, 4))), Count(0x15, 4));
    Bytes expected;
    if (echo) {
      // Characters arrive in line order; an echo and the device character it collided
      // with end at the same moment, the echo first (it was queued first).
      expected = Bytes(echoed.begin(), echoed.begin() + 4);
      for (int i = 0; i < 4; ++i) {
        expected.push_back(echoed[4 + i]);
        expected.push_back(answer[i]);
      }
      expected.insert(expected.end(), echoed.begin() + 8, echoed.end());
    } else {
      expected = answer;
    }
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(CollidedOf(bus->DeviceCharacters()), std::vector<bool>(4, true));
    std::vector<bool> host(12, false);
    for (int i = 4; i < 8; ++i) host[i] = true;
    EXPECT_EQ(CollidedOf(bus->HostCharacters()), host);
    EXPECT_EQ(bus->Counters(5).DamagedReceived, 4);
    EXPECT_EQ(bus->Counters(5).FramesReceived, 1);
    bus->Close();
  }
}

// An EEPROM block sent right behind its command, without waiting for the request: the
// request lands on the block's first four bytes. The device gets a damaged block and
// asks for it again; the host gets a damaged request.
TEST_F(Collisions, HostBytesIntoADevicesAnswerDamageTheBlockTheDeviceGets) {
  Start(false);
  SendAddress(5);
  ASSERT_TRUE(bus->Drain());
  std::this_thread::sleep_for(AddressPause);
  SendSpace({0xFC, 0x00, 0x03, 0x01, 0x02, 0x03, 0xFA, 0xFF});
  EXPECT_EQ(Received(), Join(Inverted({0x05, 0x81, 0x00, 0x03}), {0x05, 0x81, 0x00, 0x03}));
  const LoaderCounters counters = bus->Counters(5);
  EXPECT_EQ(counters.DamagedReceived, 4);
  EXPECT_EQ(counters.BlocksReceived, 1);
  EXPECT_EQ(counters.BadBlocks, 1);
  EXPECT_EQ(counters.EepromRequests, 2);
  EXPECT_EQ(bus->Eeprom(5), Repeat(0xFF, 32));
  // Sent again after the request, the block goes through.
  SendSpace({0x01, 0x02, 0x03, 0xFA, 0xFF});
  EXPECT_EQ(Received(), (Bytes{0x05, 0x80, 0x00, 0x00}));
  EXPECT_EQ(bus->Eeprom(5), Join({1, 2, 3}, Repeat(0xFF, 29)));
}

// A host that waits for each answer never collides.
TEST_F(Collisions, AHostThatWaitsForTheAnswerNeverCollides) {
  Start(true);
  SendCommand(5, 0xFC, 0x00, 0x03);
  ReadAll();
  SendSpace({0x01, 0x02, 0x03, 0xFA, 0xFF});
  ReadAll();
  SendCommand(5, 0xFB, 0x00, 0x00);
  ReadAll();
  for (const WireCharacter& c : bus->WireLog()) EXPECT_FALSE(c.Collided);
  EXPECT_EQ(bus->Counters(5).DamagedReceived, 0);
  EXPECT_EQ(bus->Counters(5).BlocksReceived, 1);
}

}  // namespace
