/*
 * Pins down a 16-bit block checksum, the two's complement of the byte sum, so that data plus
 * checksum comes to zero modulo 65536. A table fixes known values around the 16-bit limit, a
 * longer pattern and a block summing to exactly 65536 check the zero-sum rule, and the last test
 * ties the value to its low and high bytes.
 */
#include "image/blockchecksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct ChecksumCase {
  std::vector<std::uint8_t> bytes;
  std::uint32_t expected;
};

TEST(BlockChecksum, TwosComplementOfTheByteSumKeptTo16Bits) {
  const std::vector<ChecksumCase> cases = {
      {{}, 0x0000},
      {{0x61, 0x62, 0x63}, 0xFEDA},  // "abc"
      {{0x00}, 0x0000},
      {{0x01}, 0xFFFF},
      {{0x01, 0x02, 0x03}, 0xFFFA},
      {std::vector<std::uint8_t>(257, 0xFF), 0x0001},  // sum 0xFFFF
      {std::vector<std::uint8_t>(258, 0xFF), 0xFF02},  // sum 0x100FE: only 16 bits count
      {std::vector<std::uint8_t>(256, 0x00), 0x0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bytes.size() << " bytes, expected " << std::hex << c.expected);
    const BlockChecksum checksum(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(checksum.Value(), c.expected);
  }
}

TEST(BlockChecksum, DataPlusChecksumAddsUpToZero) {
  std::vector<std::uint8_t> bytes(4096);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The factor 7 is odd, so each run of 256 steps gives every byte value once. The 4096 bytes
    // add up to 16 * 32640 = 522240 = 0x7F800, far enough past 16 bits to need the reduction.
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  const BlockChecksum checksum(bytes.data(), bytes.size());
  std::uint32_t sum = checksum.Value();
  for (const auto b : bytes) sum += b;
  EXPECT_EQ(sum % 0x10000, 0u);
}

TEST(BlockChecksum, BlockWhoseSumIsAMultipleOf65536HasChecksumZero) {
  // 257 * 255 = 65535, plus one byte of 1.
  std::vector<std::uint8_t> bytes(257, 0xFF);
  bytes.push_back(0x01);
  EXPECT_EQ(BlockChecksum(bytes.data(), bytes.size()).Value(), 0u);
}

TEST(BlockChecksum, LowAndHighBytesAsTheyTravelOnTheLine) {
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03};
  const BlockChecksum checksum(bytes, 3);
  EXPECT_EQ(checksum.Low(), 0xFA);
  EXPECT_EQ(checksum.High(), 0xFF);
  EXPECT_EQ(BlockChecksum::FromBytes(0xFA, 0xFF), checksum);
  // Swapped, the same two bytes would mean 0xFAFF, so this fixes the order: low byte first.
  EXPECT_NE(BlockChecksum::FromBytes(0xFF, 0xFA), checksum);
  EXPECT_EQ(BlockChecksum().Value(), 0u);
  EXPECT_EQ(BlockChecksum(), BlockChecksum::FromBytes(0, 0));
}

}  // namespace
