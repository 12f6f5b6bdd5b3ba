/*
 * Feeds lists of Intel HEX lines to DataContainer::LoadHex and checks the result, the length,
 * single bytes and, for refused input, the message. Most tests are tables run by CheckLoads on a
 * fresh container per row; R appends the checksum so that a row can be wrong in one chosen respect
 * only. Together they fix the contract: a load succeeds only with an end record and at least one
 * data byte, address records move the base of later data, the image stops at 16 MB, and a refused
 * load leaves the image empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/datacontainer.h"

namespace {

// One row of a table: the lines, what LoadHex returns and the length afterwards, which is 0 in the
// rows that are refused.
struct LoadCase {
  const char* what;
  TextLines lines;
  bool loaded;
  std::uint32_t length;
  // The default lets a row leave the list out when the length says enough.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes = {};  // offset, value
};

void CheckLoads(const std::vector<LoadCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataContainer image;
    EXPECT_EQ(image.LoadHex(c.lines), c.loaded);
    EXPECT_EQ(image.Length(), c.length);
    for (const auto& [offset, value] : c.bytes) {
      // At gives 0xFF past the capacity, so a row may also name an offset behind the data to show
      // that nothing was stored there.
      EXPECT_EQ(image.At(offset), value) << "at offset " << offset;
    }
  }
}

// A record from its count, address, type and data digits, with its checksum appended:
// the two's complement of the low byte of the sum of its bytes.
std::string R(const std::string& digits) {
  // The loop starts at 1 to skip the colon and takes the digits in pairs; they must be hexadecimal
  // and even in number. For ":0100000055" the sum is 0x01 + 0x55 = 0x56, and 0x100 - 0x56 = 0xAA.
  unsigned sum = 0;
  for (std::size_t i = 1; i + 1 < digits.size(); i += 2) {
    sum += static_cast<unsigned>(std::stoul(digits.substr(i, 2), nullptr, 16));
  }
  static constexpr char Digits[] = "0123456789ABCDEF";
  // The outer mask matters when the low byte of the sum is 0: 0x100 would otherwise index past the
  // sixteen digits.
  const unsigned checksum = (0x100 - (sum & 0xFF)) & 0xFF;
  return digits + Digits[checksum >> 4] + Digits[checksum & 0xF];
}

// One data byte 55 at offset 0.
const std::string Byte55 = ":0100000055AA";
const std::string End = ":00000001FF";

// Checks the helper against records written out in full, since a wrong R would make other tests
// fail, or pass, for the wrong reason.
TEST(LoadHex, TheTestRecordsCarryTheirChecksum) {
  EXPECT_EQ(R(":0100000055"), Byte55);
  EXPECT_EQ(R(":00000001"), End);
  EXPECT_EQ(R(":0200000200"
              "00"),
            ":020000020000FC");
}

// These records are well formed, yet the load returns false: a file without a data byte counts as
// a failure, not as an empty image.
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

// Reading stops at the end record, so neither the byte for offset 1 nor the garbage behind it has
// an effect. A data record with count 0 looks much like an end record and differs in its type, 00
// instead of 01; the record after it must still be read.
TEST(LoadHex, WhatEndsTheReading) {
  CheckLoads({
      {"end record", {Byte55, End, ":01000100AA54"}, true, 1, {{0, 0x55}, {1, 0xFF}}},
      {"nothing after the end record is read", {Byte55, End, "garbage", ":00zz", ""}, true, 1},
      {"end record in lower case", {Byte55, ":00000001ff"}, true, 1},
      {"an empty data record does not end the reading",
       {Byte55, R(":00000000"), R(":0100100022"), End},
       true,
       0x11,
       {{0x10, 0x22}}},
  });
}

// Many rows begin with a good record, so the length of 0 also shows that data read before the bad
// line is dropped. The rows for type 01 with data and type 06 carry a correct checksum, which
// leaves the type as the only reason to refuse them.
TEST(LoadHex, LinesThatFailTheLoad) {
  CheckLoads({
      {"blank line before the end record", {Byte55, "", End}, false, 0},
      {"space before the colon", {Byte55, " :00000001FF"}, false, 0},
      {"text line", {Byte55, "hello", End}, false, 0},
      {"colon only", {Byte55, ":", End}, false, 0},
      {"count cut short", {Byte55, ":0", End}, false, 0},
      {"address missing", {Byte55, ":01", End}, false, 0},
      {"address cut short", {Byte55, ":01000", End}, false, 0},
      {"type missing", {Byte55, ":010000", End}, false, 0},
      {"type cut short", {Byte55, ":0100000", End}, false, 0},
      {"data missing", {Byte55, ":01000000", End}, false, 0},
      {"data cut short", {Byte55, ":010000005", End}, false, 0},
      {"second of two data bytes missing", {Byte55, ":0200000055", End}, false, 0},
      {"bad digit in the count", {":0G00000055AA", End}, false, 0},
      {"bad digit in the address high byte", {":01:0000055AA", End}, false, 0},
      {"bad digit in the address low byte", {":01000G0055AA", End}, false, 0},
      {"bad digit in the type", {":010000:055AA", End}, false, 0},
      {"bad digit in the data", {":010000000GAA", End}, false, 0},
      {"bad digit in the checksum", {":0100000055AG", End}, false, 0},
      {"8-bit characters",
       {Byte55,
        ":01\xff\xfe"
        "0000AA",
        End},
       false,
       0},
      {"type 01 with data", {Byte55, ":01000001AA54"}, false, 0},
      {"type 06", {Byte55, ":0100000655A4", End}, false, 0},
  });
}

// A file cut short, damaged on the way or not Intel HEX at all is refused as a whole,
// and the text names the line.
TEST(LoadHex, AFailureNamesTheLineAndWhy) {
  struct Case {
    const char* what;
    TextLines lines;
    const char* problem;
  };
  // Where two complaints are possible, the rows fix which one is given. A NUL is reported even in
  // a comment, and a bad digit is named as such instead of as a checksum error. The strings with a
  // NUL state their length, 14 or 5, because it would otherwise end them, and one literal is split
  // so that the digits 55 do not join the \0 escape.
  const Case cases[] = {
      {"wrong checksum", {":020000020000FC", ":0100000055AB", End}, "Line 2: checksum error"},
      {"checksum missing", {Byte55, ":0100010055", End}, "Line 2: record cut short"},
      {"line cut inside the data",
       {Byte55, ":10001000000102030405", End},
       "Line 2: record cut short"},
      {"no end record",
       {":0100000011EE", ":0100100022CD"},
       "No end record: the file may be truncated"},
      {"empty list", {}, "No end record: the file may be truncated"},
      {"end record without its checksum", {Byte55, ":00000001"}, "Line 2: record cut short"},
      {"end record with a wrong checksum", {Byte55, ":00000001FE"}, "Line 2: checksum error"},
      {"two records run together",
       {Byte55 + ":0100010055A9", End},
       "Line 1: text after the checksum"},
      {"a NUL inside a record",
       {Byte55,
        std::string(":01000100\0"
                    "55A9",
                    14),
        End},
       "Line 2: NUL character"},
      {"a NUL after a record",
       {Byte55, std::string(":0100010055A9\0", 14), End},
       "Line 2: NUL character"},
      {"a NUL in a comment", {std::string("; a\0b", 5), Byte55, End}, "Line 1: NUL character"},
      {"blank line", {Byte55, "", End}, "Line 2: empty line"},
      {"text line", {Byte55, "hello", End}, "Line 2: not an Intel HEX record"},
      {"bad digit", {":010000000GAA", End}, "Line 1: not a hexadecimal digit"},
      {"type 06", {Byte55, R(":0100000655"), End}, "Line 2: unknown record type 06"},
      {"end record with data", {Byte55, R(":01000001AA"), End}, "Line 2: end record with data"},
      {"address record of one byte", {R(":0100000401"), End}, "Line 1: address record of 1 bytes"},
      {"only the end record", {End}, "The file holds no data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A capacity of 64 keeps the read of image[0] below within the buffer after a refused load.
    DataContainer image(64);
    std::string problem;
    EXPECT_FALSE(image.LoadHex(c.lines, &problem));
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(image.Length(), 0u);
    EXPECT_EQ(image[0], 0xFF);
  }
}

// Only blanks are let through here; any other text behind the checksum, such as a second record,
// is refused as shown above.
TEST(LoadHex, BlanksAfterTheChecksumDoNoHarm) {
  CheckLoads({{"spaces and a tab", {Byte55 + "  \t", End}, true, 1, {{0, 0x55}}}});
}

// Old DOS tools close the text with a Ctrl-Z; after the end record it is no damage, on a
// data record it still is (the record may have lost what followed).
TEST(LoadHex, ACtrlZMayFollowTheEndRecord) {
  CheckLoads({
      {"Ctrl-Z after the end record", {Byte55, End + "\x1A"}, true, 1, {{0, 0x55}}},
      {"blanks and Ctrl-Z", {Byte55, End + " \x1A\x1A"}, true, 1},
      {"Ctrl-Z after a data record", {Byte55 + "\x1A", End}, false, 0},
      {"Ctrl-Z before the end record's checksum", {Byte55, ":00000001\x1A"}, false, 0},
  });
}

// The length is the highest offset written plus one, whatever the order of the records: three
// bytes at 0x30 give 0x33, and the gap before them reads as erased. Four bytes from 0xFFFE run on
// to 0x10001 instead of returning to offset 0, which gives a length of 0x10002.
TEST(LoadHex, LengthIsTheEndOfTheHighestDataRecord) {
  CheckLoads({
      {"three bytes at 0x30",
       {":0300300002337A1E", End},
       true,
       0x33,
       {{0x2F, 0xFF}, {0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}, {0x33, 0xFF}}},
      {"records descending",
       {R(":10001000000102030405060708090A0B0C0D0E0F"),
        R(":10000000101112131415161718191A1B1C1D1E1F"), End},
       true,
       0x20,
       {{0x00, 0x10}, {0x0F, 0x1F}, {0x10, 0x00}, {0x1F, 0x0F}}},
      {"a byte given twice keeps the later value",
       {R(":020000001122"), R(":0100010033"), End},
       true,
       2,
       {{0, 0x11}, {1, 0x33}}},
      {"no wrap at 64 KB without a base",
       {R(":04FFFE00A1A2A3A4"), End},
       true,
       0x10002,
       {{0xFFFE, 0xA1}, {0xFFFF, 0xA2}, {0x10000, 0xA3}, {0x10001, 0xA4}}},
  });
}

// Ten bytes from 0xAB end at 0xB4, so the length is 0xB5. R writes its checksum in upper case,
// which makes the first row a record of mixed case.
TEST(LoadHex, HexDigitsInEitherCaseInEveryField) {
  CheckLoads({
      {"lower case",
       {R(":0a00ab00a0b0c0d0e0f0a1b1c1d1"), End},
       true,
       0xB5,
       {{0xAB, 0xA0}, {0xB4, 0xD1}}},
      {"upper case",
       {R(":0A00AB00A0B0C0D0E0F0A1B1C1D1"), End},
       true,
       0xB5,
       {{0xAB, 0xA0}, {0xB4, 0xD1}}},
  });
}

// 255 is the largest count that two digits can state. Each byte holds its own offset, so a pair
// that is skipped or read twice shows up at once.
TEST(LoadHex, ARecordOf255BytesIsReadPairByPair) {
  std::string line = ":FF000000";
  for (int i = 0; i < 255; ++i) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    line += Digits[i >> 4];
    line += Digits[i & 0xF];
  }
  DataContainer image;
  ASSERT_TRUE(image.LoadHex({R(line), End}));
  EXPECT_EQ(image.Length(), 255u);
  for (std::uint32_t i = 0; i < 255; ++i) {
    EXPECT_EQ(image[i], i) << "at offset " << i;
  }
}

TEST(LoadHex, ARecordBeyondTheCapacityGrowsTheBufferIn1024Steps) {
  DataContainer image;
  image.Reset(1024);
  // The data ends at 0x1002 = 4098 bytes, two more than four steps hold, so the capacity becomes
  // 5120.
  ASSERT_TRUE(image.LoadHex({R(":02100000ABCD"), End}));  // offsets 0x1000, 0x1001
  EXPECT_EQ(image.Capacity(), 5u * 1024u);
  EXPECT_EQ(image.Length(), 0x1002u);
  EXPECT_EQ(image[0x1000], 0xAB);
  EXPECT_EQ(image[0x1001], 0xCD);
  for (std::uint32_t i = 0; i < 0x1000; ++i) {
    ASSERT_EQ(image[i], 0xFF) << "at offset " << i;
  }

  // Exactly at the end of the buffer: one step.
  DataContainer exact(16);
  // Offset 0x10 is 16, the first byte that the buffer of 16 does not hold.
  ASSERT_TRUE(exact.LoadHex({R(":01001000EE"), End}));
  EXPECT_EQ(exact.Capacity(), 16u + 1024u);
}

// A type 04 record gives the upper 16 bits of the address, so 0001 means base 0x10000. A type 02
// record gives a segment that counts 16 bytes, so 0x1234 means 0x12340. Each one replaces the base
// instead of adding to it, and it holds until the next. Types 03 and 05 are passed over and store
// nothing.
TEST(LoadHex, ExtendedAddressRecordsSetTheBaseOfLaterRecords) {
  CheckLoads({
      {"extended linear base 0 (as srec_cat writes first)",
       {":020000040000FA", Byte55, End},
       true,
       1,
       {{0, 0x55}}},
      {"extended linear base 0x10000",
       {":020000040001F9", R(":020010001122"), End},
       true,
       0x10012,
       {{0x10, 0xFF}, {0x10010, 0x11}, {0x10011, 0x22}}},
      {"extended segment 0x1000 gives base 0x10000",
       {":020000021000EC", Byte55, End},
       true,
       0x10001,
       {{0x10000, 0x55}}},
      {"extended segment 0x1234 gives base 0x12340",
       {":020000021234B6", Byte55, End},
       true,
       0x12341,
       {{0x12340, 0x55}}},
      {"segment record in lower case is segment 0", {":020000020000fc", Byte55, End}, true, 1},
      {"the base stays until the next address record",
       {":020000040001F9", ":0100000011EE", R(":0100010022"), ":020000040000FA", R(":0100020033"),
        End},
       true,
       0x10002,
       {{0x10000, 0x11}, {0x10001, 0x22}, {0x00002, 0x33}}},
      {"the flash-file segment record sets base 0 again",
       {":020000040001F9", ":0100000011EE", ":020000020000FC", ":0100000022DD", End},
       true,
       0x10001,
       {{0x10000, 0x11}, {0x0, 0x22}}},
      {"start segment and start linear records are skipped",
       {R(":0400000300001234"), R(":0400000500001234"), Byte55, End},
       true,
       1,
       {{0, 0x55}}},
      {"a record after a base does not wrap at 64 KB",
       {":020000040001F9", R(":02FFFF00ABCD"), End},
       true,
       0x20001,
       {{0x1FFFF, 0xAB}, {0x20000, 0xCD}}},
  });
}

// An address record must carry exactly two bytes. The first two rows have a valid checksum, so it
// is the count that refuses them.
TEST(LoadHex, MalformedAddressRecordsFailTheLoad) {
  CheckLoads({
      {"extended linear with one byte", {Byte55, R(":0100000401"), End}, false, 0},
      {"extended linear with four bytes", {Byte55, R(":0400000400010000"), End}, false, 0},
      {"extended linear cut short", {Byte55, ":02000004000", End}, false, 0},
      {"extended segment with a bad digit", {Byte55, ":02000002100GEC", End}, false, 0},
  });
}

// The limit itself is allowed: base 0xFF0000 plus 0xFFFF is the last offset, 0xFFFFFF, and the
// length then equals MaxHexImage.
TEST(LoadHex, ImagesUpTo16MBLoadAndLargerOnesAreRefused) {
  DataContainer image;
  // The last byte below 16 MB.
  ASSERT_TRUE(image.LoadHex({":0200000400FFFB", R(":01FFFF0055"), End}));
  EXPECT_EQ(image.Length(), DataContainer::MaxHexImage);
  EXPECT_EQ(image.Capacity(), DataContainer::MaxHexImage);
  EXPECT_EQ(image[DataContainer::MaxHexImage - 1], 0x55);

  // The third row starts at 0xFFFFFFFF and runs on for 255 bytes, past what 32 bits hold; an end
  // that wrapped round to a small number would slip under the limit. The last row does load, since
  // 0xFFFF * 16 = 0xFFFF0 and one byte there gives a length of 0xFFFF1.
  const std::vector<LoadCase> refused = {
      {"a byte at 16 MB", {Byte55, ":020000040100F9", Byte55, End}, false, 0},
      {"a record running over 16 MB", {":0200000400FFFB", R(":02FFFF005555"), End}, false, 0},
      {"the highest base and address",
       {":02000004FFFFFC", R(":FFFFFF00" + std::string(510, '0')), End},
       false,
       0},
      {"the highest segment is below 16 MB", {":02000002FFFFFE", Byte55, End}, true, 0xFFFF1},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    DataContainer small;
    std::string problem;
    EXPECT_EQ(small.LoadHex(c.lines, &problem), c.loaded) << problem;
    EXPECT_EQ(small.Length(), c.length);
    // The limit has to be checked before the buffer grows, or a short file could ask for
    // gigabytes.
    EXPECT_LE(small.Capacity(), DataContainer::MaxHexImage);
    if (!c.loaded) {
      // Cuts off the line number, which differs between rows. A message without a colon would make
      // substr throw.
      EXPECT_EQ(problem.substr(problem.find(':')), ": data beyond 16 MB");
    }
  }
}

TEST(LoadHex, ASparseFileUpTo16MBLoadsWithOneGrowth) {
  // One byte every KB: growing by one step per record would copy the buffer 16384 times.
  TextLines lines;
  for (std::uint32_t offset = 0; offset < DataContainer::MaxHexImage; offset += 1024) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const std::uint32_t upper = offset >> 16;
    const std::uint32_t low = offset & 0xFFFF;
    // The address field holds 16 bits, so every 64 KB needs a new base record, the first one for
    // base 0.
    if (low == 0) {
      lines.push_back(R(std::string(":02000004") + Digits[upper >> 12] +
                        Digits[(upper >> 8) & 0xF] + Digits[(upper >> 4) & 0xF] +
                        Digits[upper & 0xF]));
    }
    // Offset 0x10400, for example, has upper part 1 and low part 0x0400, which gives ":01040000A5"
    // before the checksum.
    lines.push_back(R(std::string(":01") + Digits[low >> 12] + Digits[(low >> 8) & 0xF] +
                      Digits[(low >> 4) & 0xF] + Digits[low & 0xF] + "00" + "A5"));
  }
  lines.push_back(End);
  DataContainer image;
  ASSERT_TRUE(image.LoadHex(lines));
  // The last byte sits at 16 MB - 1024, and the length is one more than its offset.
  EXPECT_EQ(image.Length(), DataContainer::MaxHexImage - 1023);
  EXPECT_EQ(image.Capacity(), DataContainer::MaxHexImage);
  EXPECT_EQ(image[0], 0xA5);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(image[0x10000], 0xA5);
  EXPECT_EQ(image[DataContainer::MaxHexImage - 1024], 0xA5);
}

TEST(LoadHex, AFailedLoadStoresNothing) {
  DataContainer image(16);
  // The first two records are good, and the second, at 0x1000, would need a larger buffer. The
  // unchanged capacity and the erased byte 0 show that nothing is stored or grown before the third
  // line is found bad.
  EXPECT_FALSE(image.LoadHex({":0100000055AA", R(":01100000AA"), "bad", End}));
  EXPECT_EQ(image.Length(), 0u);
  EXPECT_EQ(image.Capacity(), 16u);
  EXPECT_EQ(image[0], 0xFF);
}

TEST(LoadHex, StartsFromAClearedImage) {
  DataContainer image;
  image.Push(1);
  image.Push(2);
  // Lies past Length, so the load must refill the whole buffer and not just the two pushed bytes.
  image[100] = 3;
  ASSERT_TRUE(image.LoadHex({":0100050044B6", End}));
  EXPECT_EQ(image.Length(), 6u);
  EXPECT_EQ(image[0], 0xFF);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(image[5], 0x44);
  EXPECT_EQ(image[100], 0xFF);
}

}  // namespace
