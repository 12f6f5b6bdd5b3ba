#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/datacontainer.h"

namespace {

struct LoadCase {
  const char* what;
  TextLines lines;
  bool loaded;
  std::uint32_t length;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes = {};  // offset, value
};

void CheckLoads(const std::vector<LoadCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataContainer image;
    EXPECT_EQ(image.LoadHex(c.lines), c.loaded);
    EXPECT_EQ(image.Length(), c.length);
    for (const auto& [offset, value] : c.bytes) {
      EXPECT_EQ(image.At(offset), value) << "at offset " << offset;
    }
  }
}

// One data byte 55 at offset 0, with a wrong checksum that nobody reads.
const std::string Byte55 = ":0100000055AA";
const std::string End = ":00000001FF";

TEST(LoadHex, LinesThatHoldNoData) {
  CheckLoads({
      {"empty list", {}, false, 0},
      {"comments, segment record, end",
       {"; made by hand", ":020000020000FC", "; x", End},
       false,
       0},
      {"end record only", {End}, false, 0},
      {"extended linear record only", {":020000040000FA", End}, false, 0},
  });
}

TEST(LoadHex, WhatEndsTheReading) {
  CheckLoads({
      {"end record", {Byte55, End, ":01000100AA54"}, true, 1, {{0, 0x55}, {1, 0xFF}}},
      {"any count-00 line, whatever follows its count", {Byte55, ":00zz", "garbage"}, true, 1},
      {"count 00 and nothing else", {Byte55, ":00"}, true, 1},
      {"blank line after the end record", {Byte55, End, ""}, true, 1},
      {"no end record: all data records load",
       {":0100000011EE", ":0100100022CD"},
       true,
       0x11,
       {{0x00, 0x11}, {0x10, 0x22}}},
  });
}

TEST(LoadHex, LinesThatFailTheLoad) {
  CheckLoads({
      {"blank line before the end record", {Byte55, "", End}, false, 0},
      {"space before the colon", {Byte55, " :00000001FF"}, false, 0},
      {"text line", {Byte55, "hello"}, false, 0},
      {"colon only", {Byte55, ":"}, false, 0},
      {"count cut short", {Byte55, ":0"}, false, 0},
      {"address missing", {Byte55, ":01"}, false, 0},
      {"address cut short", {Byte55, ":01000"}, false, 0},
      {"type missing", {Byte55, ":010000"}, false, 0},
      {"type cut short", {Byte55, ":0100000"}, false, 0},
      {"data missing", {Byte55, ":01000000"}, false, 0},
      {"data cut short", {Byte55, ":010000005"}, false, 0},
      {"second of two data bytes missing", {Byte55, ":0200000055"}, false, 0},
      {"bad digit in the count", {":0G00000055AA"}, false, 0},
      {"bad digit in the address high byte", {":01:0000055AA"}, false, 0},
      {"bad digit in the address low byte", {":01000G0055AA"}, false, 0},
      {"bad digit in the type", {":010000:055AA"}, false, 0},
      {"bad digit in the data", {":010000000GAA"}, false, 0},
      {"8-bit characters",
       {Byte55,
        ":01\xff\xfe"
        "0000AA"},
       false,
       0},
      {"type 01 with data", {Byte55, ":01000001AA54"}, false, 0},
      {"type 06", {Byte55, ":0100000655A4"}, false, 0},
  });
}

TEST(LoadHex, RecordChecksumAndTrailingTextAreNotRead) {
  CheckLoads({
      {"wrong checksum", {":0100000055AA"}, true, 1, {{0, 0x55}}},
      {"no checksum", {":0100000055"}, true, 1, {{0, 0x55}}},
      {"trailing text", {":0100000055AB  trailing"}, true, 1, {{0, 0x55}}},
  });
}

TEST(LoadHex, LengthIsTheEndOfTheHighestDataRecord) {
  CheckLoads({
      {"three bytes at 0x30",
       {":0300300002337A1E"},
       true,
       0x33,
       {{0x2F, 0xFF}, {0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}, {0x33, 0xFF}}},
      {"records descending",
       {":10001000000102030405060708090A0B0C0D0E0F68",
        ":10000000101112131415161718191A1B1C1D1E1F68"},
       true,
       0x20,
       {{0x00, 0x10}, {0x0F, 0x1F}, {0x10, 0x00}, {0x1F, 0x0F}}},
      {"a byte given twice keeps the later value",
       {":0200000011220000", ":0100010033000"},
       true,
       2,
       {{0, 0x11}, {1, 0x33}}},
      {"no wrap at 64 KB without a base",
       {":04FFFE00A1A2A3A400"},
       true,
       0x10002,
       {{0xFFFE, 0xA1}, {0xFFFF, 0xA2}, {0x10000, 0xA3}, {0x10001, 0xA4}}},
  });
}

TEST(LoadHex, HexDigitsInEitherCaseInEveryField) {
  CheckLoads({
      {"lower case", {":0a00ab00a0b0c0d0e0f0a1b1c1d1ff"}, true, 0xB5, {{0xAB, 0xA0}, {0xB4, 0xD1}}},
      {"upper case", {":0A00AB00A0B0C0D0E0F0A1B1C1D1FF"}, true, 0xB5, {{0xAB, 0xA0}, {0xB4, 0xD1}}},
  });
}

TEST(LoadHex, ARecordOf255BytesIsReadPairByPair) {
  std::string line = ":FF000000";
  for (int i = 0; i < 255; ++i) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    line += Digits[i >> 4];
    line += Digits[i & 0xF];
  }
  line += "00";
  DataContainer image;
  ASSERT_TRUE(image.LoadHex({line}));
  EXPECT_EQ(image.Length(), 255u);
  for (std::uint32_t i = 0; i < 255; ++i) {
    EXPECT_EQ(image[i], i) << "at offset " << i;
  }
}

TEST(LoadHex, ARecordBeyondTheCapacityGrowsTheBufferIn1024Steps) {
  DataContainer image;
  image.Reset(1024);
  ASSERT_TRUE(image.LoadHex({":02100000ABCD00"}));  // offsets 0x1000, 0x1001
  EXPECT_EQ(image.Capacity(), 5u * 1024u);
  EXPECT_EQ(image.Length(), 0x1002u);
  EXPECT_EQ(image[0x1000], 0xAB);
  EXPECT_EQ(image[0x1001], 0xCD);
  for (std::uint32_t i = 0; i < 0x1000; ++i) {
    ASSERT_EQ(image[i], 0xFF) << "at offset " << i;
  }

  // Exactly at the end of the buffer: one step.
  DataContainer exact(16);
  ASSERT_TRUE(exact.LoadHex({":01001000EE00"}));
  EXPECT_EQ(exact.Capacity(), 16u + 1024u);
}

TEST(LoadHex, ExtendedAddressRecordsSetTheBaseOfLaterRecords) {
  CheckLoads({
      {"extended linear base 0 (as srec_cat writes first)",
       {":020000040000FA", Byte55, End},
       true,
       1,
       {{0, 0x55}}},
      {"extended linear base 0x10000",
       {":020000040001F9", ":0200100011220000", End},
       true,
       0x10012,
       {{0x10, 0xFF}, {0x10010, 0x11}, {0x10011, 0x22}}},
      {"extended segment 0x1000 gives base 0x10000",
       {":020000021000EC", Byte55},
       true,
       0x10001,
       {{0x10000, 0x55}}},
      {"extended segment 0x1234 gives base 0x12340",
       {":020000021234B6", Byte55},
       true,
       0x12341,
       {{0x12340, 0x55}}},
      {"segment record in lower case is segment 0", {":020000020000fc", Byte55}, true, 1},
      {"the base stays until the next address record",
       {":020000040001F9", ":0100000011EE", ":0100010022DD", ":020000040000FA", ":0100020033CC"},
       true,
       0x10002,
       {{0x10000, 0x11}, {0x10001, 0x22}, {0x00002, 0x33}}},
      {"the flash-file segment record sets base 0 again",
       {":020000040001F9", ":0100000011EE", ":020000020000FC", ":0100000022DD"},
       true,
       0x10001,
       {{0x10000, 0x11}, {0x0, 0x22}}},
      {"start segment and start linear records are skipped",
       {":0400000300001234B3", ":04000005000012349A", Byte55},
       true,
       1,
       {{0, 0x55}}},
      {"a record after a base does not wrap at 64 KB",
       {":020000040001F9", ":02FFFF00ABCD00"},
       true,
       0x20001,
       {{0x1FFFF, 0xAB}, {0x20000, 0xCD}}},
  });
}

TEST(LoadHex, MalformedAddressRecordsFailTheLoad) {
  CheckLoads({
      {"extended linear with one byte", {Byte55, ":0100000401FA"}, false, 0},
      {"extended linear with four bytes", {Byte55, ":0400000400010000F7"}, false, 0},
      {"extended linear cut short", {Byte55, ":02000004000"}, false, 0},
      {"extended segment with a bad digit", {Byte55, ":02000002100GEC"}, false, 0},
  });
}

TEST(LoadHex, ImagesUpTo16MBLoadAndLargerOnesAreRefused) {
  DataContainer image;
  ASSERT_TRUE(image.LoadHex({":0200000400FFFB", ":01FFFF005500"}));  // the last byte below 16 MB
  EXPECT_EQ(image.Length(), DataContainer::MaxHexImage);
  EXPECT_EQ(image.Capacity(), DataContainer::MaxHexImage);
  EXPECT_EQ(image[DataContainer::MaxHexImage - 1], 0x55);

  const std::vector<LoadCase> refused = {
      {"a byte at 16 MB", {Byte55, ":020000040100F9", Byte55}, false, 0},
      {"a record running over 16 MB", {":0200000400FFFB", ":02FFFF00555500"}, false, 0},
      {"the highest base and address", {":02000004FFFFFC", ":FFFFFF00"}, false, 0},
      {"the highest segment is below 16 MB", {":02000002FFFFFC", Byte55}, true, 0xFFFF1},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    DataContainer small;
    EXPECT_EQ(small.LoadHex(c.lines), c.loaded);
    EXPECT_EQ(small.Length(), c.length);
    EXPECT_LE(small.Capacity(), DataContainer::MaxHexImage);
  }
}

TEST(LoadHex, ASparseFileUpTo16MBLoadsWithOneGrowth) {
  // One byte every KB: growing by one step per record would copy the buffer 16384 times.
  TextLines lines;
  for (std::uint32_t offset = 0; offset < DataContainer::MaxHexImage; offset += 1024) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const std::uint32_t upper = offset >> 16;
    const std::uint32_t low = offset & 0xFFFF;
    if (low == 0) {
      lines.push_back(std::string(":02000004") + Digits[upper >> 12] + Digits[(upper >> 8) & 0xF] +
                      Digits[(upper >> 4) & 0xF] + Digits[upper & 0xF] + "00");
    }
    lines.push_back(std::string(":01") + Digits[low >> 12] + Digits[(low >> 8) & 0xF] +
                    Digits[(low >> 4) & 0xF] + Digits[low & 0xF] + "00" + "A5" + "00");
  }
  DataContainer image;
  ASSERT_TRUE(image.LoadHex(lines));
  EXPECT_EQ(image.Length(), DataContainer::MaxHexImage - 1023);
  EXPECT_EQ(image.Capacity(), DataContainer::MaxHexImage);
  EXPECT_EQ(image[0], 0xA5);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(image[0x10000], 0xA5);
  EXPECT_EQ(image[DataContainer::MaxHexImage - 1024], 0xA5);
}

TEST(LoadHex, AFailedLoadStoresNothing) {
  DataContainer image(16);
  EXPECT_FALSE(image.LoadHex({":0100000055AA", ":01100000AA00", "bad"}));
  EXPECT_EQ(image.Length(), 0u);
  EXPECT_EQ(image.Capacity(), 16u);
  EXPECT_EQ(image[0], 0xFF);
}

TEST(LoadHex, StartsFromAClearedImage) {
  DataContainer image;
  image.Push(1);
  image.Push(2);
  image[100] = 3;
  ASSERT_TRUE(image.LoadHex({":0100050044BB"}));
  EXPECT_EQ(image.Length(), 6u);
  EXPECT_EQ(image[0], 0xFF);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(image[5], 0x44);
  EXPECT_EQ(image[100], 0xFF);
}

}  // namespace
