#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "sim/simbus.h"

using Bytes = std::vector<std::uint8_t>;

// A small device for fast tests: 4 flash pages of 64 bytes, 32 bytes of EEPROM.
inline LoaderSetup SmallDevice(std::uint8_t address, std::uint32_t signature = 0x1E950F) {
  LoaderSetup setup;
  setup.Address = address;
  setup.Signature = signature;
  setup.DeviceName = "Small";
  setup.FlashSize = 256;
  setup.EepromSize = 32;
  setup.PageSize = 64;
  return setup;
}

inline Bytes Repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

inline Bytes Count(std::uint8_t from, std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(from + i));
  return bytes;
}

inline Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The host's pause after an address byte. It is real time, whatever the bus's time scale.
constexpr std::chrono::milliseconds AddressPause{4};

// Sends a command frame the way the host does: the address byte with MARK, then, once it
// has left the line and the address pause has passed, the three command bytes with SPACE.
inline void SendCommandFrame(SimBus& bus, std::uint8_t address, std::uint8_t command,
                             std::uint8_t high, std::uint8_t low) {
  ASSERT_TRUE(bus.SetParity(Parity::Mark));
  ASSERT_TRUE(bus.Write(&address, 1));
  ASSERT_TRUE(bus.Drain());
  std::this_thread::sleep_for(AddressPause);
  const std::uint8_t bytes[] = {command, high, low};
  ASSERT_TRUE(bus.SetParity(Parity::Space));
  ASSERT_TRUE(bus.Write(bytes, sizeof bytes));
}

// Talks raw bytes to a simulated bus the way the host does, without any host code: the
// address byte with MARK, the rest with SPACE, and chunks cut at the chunk gap.
class BusTest : public ::testing::Test {
 protected:
  static constexpr double Scale = 0.01;
  static constexpr std::int32_t Baud = 9600;

  void SetUp() override { bus = std::make_shared<SimBus>(SimBusOptions{.TimeScale = Scale}); }
  void TearDown() override { bus->Close(); }

  void Open() { ASSERT_TRUE(bus->Open("sim:test", Baud)) << bus->LastError(); }

  void SendAddress(std::uint8_t address) {
    ASSERT_TRUE(bus->SetParity(Parity::Mark));
    ASSERT_TRUE(bus->Write(&address, 1));
  }

  void SendSpace(const Bytes& bytes) {
    ASSERT_TRUE(bus->SetParity(Parity::Space));
    ASSERT_TRUE(bus->Write(bytes.data(), bytes.size()));
  }

  void SendCommand(std::uint8_t address, std::uint8_t command, std::uint8_t high,
                   std::uint8_t low) {
    SendCommandFrame(*bus, address, command, high, low);
  }

  // The next chunk: the first byte within `wait`, then bytes until a chunk gap of quiet.
  // Empty when nothing came.
  Bytes ReadChunk(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    std::uint8_t buffer[8192];
    ReadResult r = bus->Read(buffer, sizeof buffer, wait);
    if (r.Status != ReadStatus::Data) return {};
    Bytes chunk(buffer, buffer + r.Count);
    for (;;) {
      r = bus->Read(buffer, sizeof buffer, bus->ChunkGap());
      if (r.Status != ReadStatus::Data) return chunk;
      chunk.insert(chunk.end(), buffer, buffer + r.Count);
    }
  }

  // Every chunk until the line is quiet.
  std::vector<Bytes> ReadAll() {
    std::vector<Bytes> chunks;
    EXPECT_TRUE(bus->WaitQuiet(std::chrono::seconds(5)));
    for (;;) {
      Bytes chunk = ReadChunk(std::chrono::milliseconds(0));
      if (chunk.empty()) return chunks;
      chunks.push_back(chunk);
    }
  }

  // Waits until the line has been quiet for this much line time since the host's last
  // character arrived: a pause on the bus's own clock, however late this thread runs.
  void QuietFor(std::chrono::milliseconds lineTime) {
    ASSERT_TRUE(bus->WaitQuiet(std::chrono::seconds(5)));
    const auto host = bus->HostCharacters();
    ASSERT_FALSE(host.empty());
    const auto wall = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(lineTime.count()) * Scale));
    std::this_thread::sleep_until(host.back().End + wall);
  }

  // Waits until the devices are done and returns what they sent, as one byte string.
  Bytes DeviceBytes() {
    EXPECT_TRUE(bus->WaitQuiet(std::chrono::seconds(5)));
    Bytes bytes;
    for (const WireCharacter& c : bus->DeviceCharacters()) bytes.push_back(c.Byte);
    return bytes;
  }

  std::shared_ptr<SimBus> bus;
};
