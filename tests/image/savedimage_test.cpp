// The files a read saves in each format: their exact text for small images, and the
// bytes our readers, srec_cat and objcopy take back out of them.

#include "image/savedimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/datacontainer.h"
#include "image/sourceimage.h"
#include "image/srecordwriter.h"
#include "image/textfile.h"
#include "testfiles.h"
#include "testpattern.h"

namespace {

DataContainer ImageOf(const std::vector<std::uint8_t>& bytes) {
  return DataContainer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::vector<std::uint8_t> Counting(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Checksums worked out by hand: count + address + data bytes, low byte, ones' complement.
TEST(SavedImage, SRecordTextOfSmallImages) {
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    TextLines Lines;
  };
  const std::vector<Case> cases{
      {"20 bytes: a whole record and a short one",
       Counting(20),
       {"S0030000FC", "S1130000000102030405060708090A0B0C0D0E0F74", "S107001010111213A2",
        "S5030002FA", "S9030000FC"}},
      {"one byte", {0xA5}, {"S0030000FC", "S1040000A556", "S5030001FB", "S9030000FC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(SRecordLines(ImageOf(c.Bytes)), c.Lines);
  }
}

// An image must be reached by its records' addresses: 24 bits past 64 KB, with S8 at the end.
TEST(SavedImage, SRecordAddressesGrowPast64KB) {
  const struct {
    std::size_t Length;
    std::string FirstData;
    std::string LastData;
    std::string End;
  } cases[] = {
      {0x10000, "S1130000", "S113FFF0", "S9030000FC"},
      {0x10001, "S2140000", "S2050100", "S804000000FB"},
      {0x40000, "S2140000", "S21403FFF0", "S804000000FB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Length);
    const TextLines lines = SRecordLines(ImageOf(Pattern(c.Length)));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, c.FirstData.size()), c.FirstData);
    EXPECT_EQ(lines[lines.size() - 3].substr(0, c.LastData.size()), c.LastData);
    EXPECT_EQ(lines.back(), c.End);
    // The count record counts the data records: one per 16 bytes, the last one short.
    const std::size_t records = (c.Length + 15) / 16;
    EXPECT_EQ(lines.size(), records + 3);
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 4), "S503");
  }
}

TEST(SavedImage, BinaryIsTheImageByteForByteAndTextEndsEachLineWithCrLf) {
  const std::vector<std::uint8_t> bytes = Pattern(300, 7);
  EXPECT_EQ(BytesOf(SavedImageBytes(ImageOf(bytes), SourceFormat::Binary)), bytes);
  EXPECT_EQ(SavedImageBytes(ImageOf({0xA5}), SourceFormat::SRecord),
            "S0030000FC\r\nS1040000A556\r\nS5030001FB\r\nS9030000FC\r\n");
  EXPECT_EQ(SavedImageBytes(ImageOf({0xA5}), SourceFormat::IntelHex),
            ":10000000A5FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5A\r\n:00000001FF\r\n");
  EXPECT_EQ(SavedImageBytes(ImageOf({0xA5}), SourceFormat::IntelHex,
                            DataContainer::HexMarker::FlashSegmentRecord)
                .substr(0, 17),
            ":020000020000FC\r\n");
  EXPECT_EQ(SavedImageBytes(ImageOf({0xA5}), SourceFormat::Elf), "");
}

// What a read saves, our own readers give back: every byte, at its address, and no more
// (Intel HEX fills its last record of 16 from the buffer, as it always has).
TEST(SavedImage, OurReadersGiveBackEverySavedImage) {
  for (const SourceFormat format :
       {SourceFormat::IntelHex, SourceFormat::SRecord, SourceFormat::Binary}) {
    for (const std::size_t length : {1u, 16u, 4096u, 0x10000u, 0x10001u, 0x40000u}) {
      SCOPED_TRACE(FormatTitle(format) + ", " + std::to_string(length) + " bytes");
      const std::vector<std::uint8_t> bytes = Pattern(length, static_cast<std::uint8_t>(length));
      const SourceImage read = ReadSourceImage(SavedImageBytes(ImageOf(bytes), format), format);
      ASSERT_TRUE(read.Flash.Image) << read.Flash.Problem;
      const std::size_t expected =
          format == SourceFormat::IntelHex ? (length + 15) / 16 * 16 : length;
      ASSERT_EQ(read.Flash.Image->Length(), expected);
      std::vector<std::uint8_t> back(read.Flash.Image->Data(), read.Flash.Image->Data() + length);
      EXPECT_EQ(back, bytes);
      for (std::size_t at = length; at < expected; ++at)
        EXPECT_EQ(read.Flash.Image->At(at), 0xFF) << at;
    }
  }
}

// The usual tools read our files to the same bytes: srec_cat (package srecord) every
// format, objcopy the S-records and Intel HEX.
TEST(SavedImage, SrecCatAndObjcopyReadOurFilesToTheSameBytes) {
  const bool srecCat = OnPath("srec_cat");
  const bool objcopy = OnPath("objcopy");
  if (!srecCat && !objcopy) GTEST_SKIP() << "neither srec_cat (srecord) nor objcopy is on PATH";
  struct Tool {
    bool There;
    std::string Command;  // IN and OUT stand for the files
    SourceFormat Format;
  };
  const std::vector<Tool> tools{
      {srecCat, "srec_cat IN -motorola -o OUT -binary", SourceFormat::SRecord},
      {srecCat, "srec_cat IN -intel -o OUT -binary", SourceFormat::IntelHex},
      {srecCat, "srec_cat IN -binary -o OUT -binary", SourceFormat::Binary},
      {objcopy, "objcopy -I srec -O binary IN OUT", SourceFormat::SRecord},
      {objcopy, "objcopy -I ihex -O binary IN OUT", SourceFormat::IntelHex},
  };
  TempDir dir;
  for (const std::size_t length : {20u, 0x10001u, 0x40000u}) {
    const std::vector<std::uint8_t> bytes = Pattern(length, 3);
    for (const Tool& tool : tools) {
      if (!tool.There) continue;
      SCOPED_TRACE(tool.Command + ", " + std::to_string(length) + " bytes");
      const std::string in = dir / "saved";
      const std::string out = dir / "out.bin";
      ASSERT_TRUE(WriteFileBytes(in, SavedImageBytes(ImageOf(bytes), tool.Format)));
      std::string command = tool.Command;
      command.replace(command.find("IN"), 2, "'" + in + "'");
      command.replace(command.find("OUT"), 3, "'" + out + "'");
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      std::vector<std::uint8_t> expected = bytes;
      // Intel HEX carries whole records of 16, filled with the erased 0xFF.
      if (tool.Format == SourceFormat::IntelHex) expected.resize((length + 15) / 16 * 16, 0xFF);
      EXPECT_EQ(BytesOf(ReadFile(out)), expected);
    }
  }
}

}  // namespace
