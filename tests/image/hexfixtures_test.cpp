// HEX files written by srec_cat and avr-objcopy, and srec_cat reading what we write.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "image/datacontainer.h"
#include "image/textfile.h"
#include "testfiles.h"

namespace {

std::string DataFile(const std::string& name) {
  return std::string(TARVELIN_TEST_DATA) + "/" + name;
}

std::vector<std::uint8_t> ReadBinary(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = testing::TempDir() + "tarvelin-hex-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  bool Made() const { return !path_.empty(); }

 private:
  std::string path_;
};

TEST(HexFixtures, FilesOfTheUsualToolsLoadToTheirBinaryOutput) {
  struct Fixture {
    const char* hex;
    const char* bin;
  };
  const Fixture fixtures[] = {
      {"small-srec.hex", "small.bin"},     // 32-byte records, extended linear record first
      {"small-objcopy.hex", "small.bin"},  // 16-byte records, CR LF
      {"large-srec.hex", "large.bin"},     // extended linear address records
      {"large-objcopy.hex", "large.bin"},  // extended segment address records
  };
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.hex);
    const std::vector<std::uint8_t> expected = ReadBinary(DataFile(f.bin));
    ASSERT_FALSE(expected.empty());
    DataContainer image;
    ASSERT_TRUE(image.LoadHex(ReadTextFile(DataFile(f.hex))));
    ASSERT_EQ(image.Length(), expected.size());
    EXPECT_FALSE(
        image.Differs(DataContainer(expected.data(), static_cast<std::uint32_t>(expected.size()))));
  }
}

// avra.asm assembled by avra: a flash file that begins with the segment record, and an
// EEPROM file.
TEST(HexFixtures, FilesOfAvraLoadToTheAssembledBytes) {
  DataContainer flash;
  ASSERT_TRUE(flash.LoadHex(ReadTextFile(DataFile("avra.hex"))));
  EXPECT_EQ(flash.Length(), 0x7E06u);
  const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs = {
      {0x0000, {0x33, 0xC0}},                              // rjmp start
      {0x0002, {0xFF, 0xFF}},                              // a gap stays erased
      {0x0068, {0x0F, 0xEF, 0x04, 0xB9}},                  // ldi r16, 0xFF; out 0x04, r16
      {0x0070, {'T', 'a', 'r', 'v', 'e', 'l', 'i', 'n'}},  // the table
      {0x7E00, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}},      // .org 0x3F00 (words)
  };
  for (const auto& [offset, bytes] : runs) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      EXPECT_EQ(flash.At(offset + i), bytes[i]) << "at offset " << offset + i;
    }
  }

  DataContainer eeprom;
  ASSERT_TRUE(eeprom.LoadHex(ReadTextFile(DataFile("avra.eep.hex"))));
  ASSERT_EQ(eeprom.Length(), 20u);
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(eeprom[i], i + 1);
}

// A tool's file damaged on the way is refused with the line that shows it.
TEST(HexFixtures, ADamagedOrTruncatedFileOfAToolIsRefused) {
  const TextLines whole = ReadTextFile(DataFile("small-objcopy.hex"));
  ASSERT_GT(whole.size(), 100u);
  struct Case {
    const char* what;
    TextLines lines;
    const char* problem;
  };
  TextLines flipped = whole;
  flipped[1][12] = flipped[1][12] == '0' ? '1' : '0';  // one data digit of line 2
  TextLines cutMidLine(whole.begin(), whole.begin() + 57);
  cutMidLine.back().resize(20);
  const Case cases[] = {
      {"one digit changed", flipped, "Line 2: checksum error"},
      {"cut inside line 57", cutMidLine, "Line 57: record cut short"},
      {"cut after line 100", TextLines(whole.begin(), whole.begin() + 100),
       "No end record: the file may be truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataContainer image;
    std::string problem;
    EXPECT_FALSE(image.LoadHex(c.lines, &problem));
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(HexFixtures, SrecCatReadsOurLargeImageBackToTheSameBytes) {
  if (!OnPath("srec_cat")) {
    GTEST_SKIP() << "srec_cat is not on PATH (package srecord)";
  }
  const std::vector<std::uint8_t> bytes = ReadBinary(DataFile("large.bin"));
  ASSERT_GT(bytes.size(), 0x20000u);
  const DataContainer image(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  // As a flash read saves it: the segment record first, extended linear records above.
  TextLines lines;
  image.SaveHex(lines, DataContainer::HexMarker::FlashSegmentRecord);

  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.Made());
  const std::string hex = scratch.File("saved.hex");
  const std::string bin = scratch.File("saved.bin");
  ASSERT_TRUE(WriteTextFile(hex, lines));
  const std::uint32_t end = (image.Length() + 15) / 16 * 16;
  const std::string command = "srec_cat '" + hex + "' -intel -fill 0xFF 0 " + std::to_string(end) +
                              " -o '" + bin + "' -binary";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::vector<std::uint8_t> expected = bytes;
  expected.resize(end, 0xFF);  // the last record is filled out with erased bytes
  EXPECT_EQ(ReadBinary(bin), expected);
}

}  // namespace
