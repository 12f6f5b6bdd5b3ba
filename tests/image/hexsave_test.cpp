/*
 * Checks how SaveHex turns a DataContainer into Intel HEX lines, character for character, and that
 * LoadHex takes those lines back. Two helpers fill images with known bytes through Push; the tests
 * save them and look at record counts, addresses, padding and checksums. The number of records
 * follows from Length, not from capacity. A record's last two digits are the two's complement of
 * the low byte of the sum of its other bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/datacontainer.h"

namespace {

// The cast keeps the low byte, so the pattern starts again at 00 every 256 bytes.
DataContainer Counting(std::uint32_t length, std::uint32_t capacity = 1024) {
  DataContainer image(capacity);
  for (std::uint32_t i = 0; i < length; ++i) {
    image.Push(static_cast<std::uint8_t>(i));
  }
  return image;
}

// Pseudo-random bytes that no simple fault reproduces by chance.
DataContainer Scrambled(std::uint32_t length) {
  DataContainer image(length);
  std::uint32_t state = 12345;
  for (std::uint32_t i = 0; i < length; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run. The byte
    // comes from bits 16 to 23, as the low bits of such a generator repeat quickly.
    state = state * 1103515245u + 12345u;
    image.Push(static_cast<std::uint8_t>(state >> 16));
  }
  return image;
}

TEST(SaveHex, TheExampleImageByteForByte) {
  // The old line must be gone afterwards: SaveHex replaces the contents and does not append.
  TextLines lines{"old line"};
  Counting(20).SaveHex(lines);
  // Second checksum, in hex: 10+10+10+11+12+13 = 66, the twelve FF bytes take off 0C, and 5A
  // negated is A6.
  EXPECT_EQ(lines, (TextLines{
                       ":10000000000102030405060708090A0B0C0D0E0F78",
                       ":1000100010111213FFFFFFFFFFFFFFFFFFFFFFFFA6",
                       ":00000001FF",
                   }));
}

TEST(SaveHex, EveryRecordCarries16BytesAndTheEndRecordFollows) {
  struct SaveCase {
    std::uint32_t length;
    std::size_t records;
  };
  for (const auto& c : std::vector<SaveCase>{{1, 1}, {15, 1}, {16, 1}, {17, 2}, {32, 2}}) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    TextLines lines;
    Counting(c.length).SaveHex(lines);
    ASSERT_EQ(lines.size(), c.records + 1);
    EXPECT_EQ(lines.back(), ":00000001FF");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), 43u);
      EXPECT_EQ(lines[i].substr(0, 3), ":10");
    }
  }
  TextLines one;
  Counting(1).SaveHex(one);
  EXPECT_EQ(one[0], ":1000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
}

TEST(SaveHex, AnEmptyImageGivesNoLinesAtAll) {
  TextLines lines{":00000001FF", "x"};
  DataContainer().SaveHex(lines);
  EXPECT_TRUE(lines.empty());
}

TEST(SaveHex, TheLastRecordCarriesTheBufferPastLengthAndErasedPastCapacity) {
  DataContainer image = Counting(2);
  image[2] = 0x42;  // written past Length: part of the buffer
  TextLines lines;
  image.SaveHex(lines);
  EXPECT_EQ(lines[0],
            ":100000000001"
            "42"
            "FFFFFFFFFFFFFFFFFFFFFFFFFF"
            "BA");

  const std::uint8_t bytes[] = {0xAA, 0xBB, 0xCC};
  TextLines shortLines;
  DataContainer(bytes, 3).SaveHex(shortLines);  // capacity 3
  EXPECT_EQ(shortLines[0], ":10000000AABBCCFFFFFFFFFFFFFFFFFFFFFFFFFFCC");
}

TEST(SaveHex, APlainImageDoesNotBeginWithTheFlashSegmentRecord) {
  TextLines lines;
  Counting(64).SaveHex(lines);
  EXPECT_NE(lines.front(), ":020000020000FC");
  for (const auto& line : lines) {
    // The type digits start at index 7, after the colon, two count digits and four address digits.
    EXPECT_TRUE(line.substr(7, 2) == "00" || line == ":00000001FF") << line;
  }
}

// A flash read says what it is, as the toolchain's flash files do; it loads back the same.
TEST(SaveHex, AFlashImageBeginsWithTheSegmentRecord) {
  TextLines plain;
  Counting(20).SaveHex(plain);
  TextLines flash;
  Counting(20).SaveHex(flash, DataContainer::HexMarker::FlashSegmentRecord);
  ASSERT_EQ(flash.size(), plain.size() + 1);
  EXPECT_EQ(flash.front(), ":020000020000FC");
  EXPECT_EQ(TextLines(flash.begin() + 1, flash.end()), plain);
  DataContainer loaded;
  // The segment record sets a base of 0, so the data load at their old addresses. Differs accepts
  // the 12 padding bytes that make 32 of 20.
  ASSERT_TRUE(loaded.LoadHex(flash));
  EXPECT_EQ(loaded.Length(), 32u);
  EXPECT_FALSE(Counting(20).Differs(loaded));

  TextLines none;
  DataContainer().SaveHex(none, DataContainer::HexMarker::FlashSegmentRecord);
  EXPECT_TRUE(none.empty());
}

TEST(SaveHex, ImagesOfExactly64KBNeedNoAddressRecord) {
  TextLines lines;
  DataContainer(0x10000).SaveHex(lines);  // length 0: nothing
  EXPECT_TRUE(lines.empty());
  Counting(0x10000, 0x10000).SaveHex(lines);
  ASSERT_EQ(lines.size(), 0x1000u + 1u);
  EXPECT_EQ(lines[0xFFF], ":10FFF000F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF89");
}

TEST(SaveHex, LongerImagesOpenEachFurther64KBBlockWithAnExtendedLinearRecord) {
  DataContainer image(0x20010);
  for (std::uint32_t i = 0; i < 0x20001; ++i) {
    image.Push(0x00);
  }
  image[0x10000] = 0x01;
  image[0x20000] = 0x02;
  TextLines lines;
  image.SaveHex(lines);
  // The last of the 0x20001 bytes opens a record of its own, giving 0x2001. It stands at index
  // 0x2002, behind 0x2000 data records and two address records, and its 16-bit address is 0000
  // again.
  ASSERT_EQ(lines.size(), 0x2001u + 2u + 1u);  // records, two address records, end
  EXPECT_EQ(lines[0xFFF], ":10FFF0000000000000000000000000000000000001");
  EXPECT_EQ(lines[0x1000], ":020000040001F9");
  EXPECT_EQ(lines[0x1001], ":1000000001000000000000000000000000000000EF");
  EXPECT_EQ(lines[0x2000], ":10FFF0000000000000000000000000000000000001");
  EXPECT_EQ(lines[0x2001], ":020000040002F8");
  EXPECT_EQ(lines[0x2002], ":1000000002FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD");
  EXPECT_EQ(lines[0x2003], ":00000001FF");
}

TEST(SaveHex, LoadingTheSavedLinesGivesBackTheImage) {
  for (const std::uint32_t length : {1u, 20u, 16u, 1000u, 0x10000u, 0x10001u, 0x3A7F5u}) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    const DataContainer image = Scrambled(length);
    TextLines lines;
    image.SaveHex(lines);
    DataContainer loaded;
    ASSERT_TRUE(loaded.LoadHex(lines));
    // Length 20 gives 35 / 16 * 16 = 32, while 16 gives 31 / 16 * 16 and stays 16.
    const std::uint32_t rounded = (length + 15) / 16 * 16;
    EXPECT_EQ(loaded.Length(), rounded);
    EXPECT_FALSE(image.Differs(loaded));
    for (std::uint32_t i = length; i < rounded; ++i) {
      EXPECT_EQ(loaded[i], image.At(i));
    }
  }
}

}  // namespace
