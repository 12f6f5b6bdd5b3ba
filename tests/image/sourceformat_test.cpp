#include "image/sourceformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/sourceimage.h"
#include "image/sourcereaders.h"
#include "testfiles.h"

namespace {

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(TARVELIN_TEST_DATA) + "/formats/" + name);
}

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The bytes in use of an image read.
Bytes BytesOf(const DataContainer& image) {
  return Bytes(image.Data(), image.Data() + image.Length());
}

// The fixtures were made by avr-as, avr-ld and avr-objcopy from formats.S: the readers
// must agree with avr-objcopy's binary output byte for byte.
TEST(SourceFormats, SRecordAndElfGiveTheImageAvrObjcopyGives) {
  const Bytes flash = BytesOf(Fixture("formats.bin"));
  const Bytes eeprom = BytesOf(Fixture("formats-eeprom.bin"));
  ASSERT_EQ(flash.size(), 0x142u);  // .text, then .data at its load address
  EXPECT_EQ(BytesOf(ReadSRecordImage(Fixture("formats.srec"))), flash);
  EXPECT_EQ(BytesOf(ReadElfImage(Fixture("formats.elf"), MemoryKind::Flash)), flash);
  EXPECT_EQ(BytesOf(ReadBinaryImage(Fixture("formats.bin"))), flash);
  EXPECT_EQ(BytesOf(ReadSRecordImage(Fixture("formats-eeprom.srec"))), eeprom);
  EXPECT_EQ(BytesOf(ReadElfImage(Fixture("formats.elf"), MemoryKind::Eeprom)), eeprom);
  // avr-gcc's own output: .text with the start-up code, .data, and the note of the part.
  EXPECT_EQ(BytesOf(ReadElfImage(Fixture("atmega328p.elf"), MemoryKind::Flash)),
            BytesOf(Fixture("atmega328p.bin")));
  EXPECT_EQ(BytesOf(ReadElfImage(Fixture("atmega328p.elf"), MemoryKind::Eeprom)),
            BytesOf(Fixture("atmega328p-eeprom.bin")));
}

TEST(SourceFormats, SRecordsOfEveryAddressSizePlaceTheirBytes) {
  const DataContainer image = ReadSRecordImage(
      "S00600004844521B\n"
      "S1050010AABB85\r\n"
      "S206000020CCDD30\n"
      "S30700000030EEFFDB\n"
      "S5030003F9\n"
      "S9030000FC\n");
  ASSERT_EQ(image.Length(), 0x32u);
  EXPECT_EQ(image[0x10], 0xAA);
  EXPECT_EQ(image[0x11], 0xBB);
  EXPECT_EQ(image[0x20], 0xCC);
  EXPECT_EQ(image[0x31], 0xFF);  // the data byte 0xFF, as written
  EXPECT_EQ(image[0x30], 0xEE);
  EXPECT_EQ(image[0x00], 0xFF);  // nothing set there: erased
}

// The bytes a file sets, apart from its gaps, in every format: what an EEPROM write keeps
// of the memory around them. A byte set to 0xFF is set, not a gap.
TEST(SourceFormats, EveryFormatTellsTheBytesItSets) {
  const std::string srec =
      "S1050010AABB85\r\n"
      "S206000020CCDD30\n"
      "S30700000030EEFFDB\n";
  const SourceImage fromSRecords = ReadSourceImage(srec, SourceFormat::SRecord);
  EXPECT_EQ(fromSRecords.Eeprom.Set.Spans(),
            (std::vector<ByteSpan>{{0x10, 0x12}, {0x20, 0x22}, {0x30, 0x32}}));
  EXPECT_FALSE(fromSRecords.Eeprom.Set.Whole());
  EXPECT_TRUE(fromSRecords.Eeprom.Set.Contains(0x31));
  EXPECT_FALSE(fromSRecords.Eeprom.Set.Contains(0x12));

  // Intel HEX records out of order, one overlapping another, one right after another.
  const std::string hex =
      ":0200100011FFDE\r\n:020000000102FB\r\n:020002000304F5\r\n:02001100223398\r\n"
      ":00000001FF\r\n";
  const SourceImage fromHex = ReadSourceImage(hex, SourceFormat::IntelHex);
  ASSERT_NE(fromHex.Eeprom.Image, nullptr) << fromHex.Eeprom.Problem;
  EXPECT_EQ(fromHex.Eeprom.Set.Spans(), (std::vector<ByteSpan>{{0, 4}, {0x10, 0x13}}));

  EXPECT_TRUE(ReadSourceImage("\x01\xFF\x02", SourceFormat::Binary).Eeprom.Set.Whole());
  const SourceImage whole =
      ReadSourceImage(":020000000102FB\r\n:00000001FF\r\n", SourceFormat::IntelHex);
  EXPECT_TRUE(whole.Eeprom.Set.Whole());
}

struct BadFile {
  std::string Text;
  std::string Reason;
};

TEST(SourceFormats, AnSRecordFileIsRefusedOnlyWhenProvablyDamagedAndSaysWhere) {
  const std::vector<BadFile> cases{
      {"S1050010AABB7E\nS9030000FC\n", "Line 1: checksum error"},
      {"S1050010AABB85\nS9030000FC\n:00000001FF\n", ""},  // nothing is read after the end
      {"S1050010AABB85\nS10500\n", "Line 2: record cut short"},
      // srec_cat leaves the end record out when there is no start address.
      {"S00600004844521B\nS1050010AABB85\nS5030001FB\n", ""},
      {"S1050010AABB85\n", ""},
      {"S1050010AABB85\nS9030000FC\x1A\n", ""},  // a DOS end-of-file mark
      {"S1050010AABB85\n\x1A\n", ""},
      {"S1050010AABB85\x1A\nS1050010AABB7E\n", ""},  // nothing is read after it
      // A count record that disagrees with the records before it: lines were lost.
      {"S1050010AABB85\nS5030005F7\n",
       "Line 2: the count record says 5 data records, the "
       "file has 1 before it"},
      {"S1050010AABB85\nS604000000FB\nS9030000FC\n",
       "Line 2: the count record says 0 data records, the file has 1 before it"},
      {"S1050010AABB85\nS1050020AABB75\nS604000002F9\n", ""},
      {"S1050010AABB85\nS1050020AA", "Line 2: record cut short"},
      {"\n\n", "No S-record data in the file"},
      {":0400000001020304F2\n", "Line 1: not an S-record (it must begin with S0 to S9)"},
      {"S1050010AXBB7F\n", "Line 1: not a hexadecimal digit"},
      {"S4050010AABB85\n", "Line 1: record type S4 is not defined"},
      {"S1050010AABB85 junk\n", "Line 1: text after the record"},
      {"S9030000FC\n", "Line 1: end record before any data"},
      {"S30900FFFFFF01020304EF\nS70500000000FA\n",
       "Line 1: data beyond the 16 MB an image may reach"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.Text);
    if (c.Reason.empty()) {
      EXPECT_NO_THROW(ReadSRecordImage(c.Text));
      continue;
    }
    try {
      ReadSRecordImage(c.Text);
      ADD_FAILURE() << "accepted";
    } catch (const SourceFormatError& error) {
      EXPECT_EQ(std::string(error.what()), c.Reason);
    }
  }
}

std::string Reason(const std::string& bytes, MemoryKind kind) {
  try {
    ReadElfImage(bytes, kind);
  } catch (const SourceFormatError& error) {
    return error.what();
  }
  return "";
}

TEST(SourceFormats, ABadElfFileNamesTheOffsetAndTheReason) {
  const std::string elf = Fixture("formats.elf");
  std::string arm = elf;
  arm[18] = 40;
  std::string wide = elf;
  wide[4] = 2;
  std::string noEeprom = elf;
  noEeprom.replace(noEeprom.find(".eeprom"), 7, ".eeprum");
  EXPECT_EQ(Reason(arm, MemoryKind::Flash), "Offset 0x12: not an AVR program (machine 40)");
  EXPECT_EQ(Reason(wide, MemoryKind::Flash), "Offset 0x4: not a 32-bit ELF file");
  EXPECT_EQ(Reason("\x7F"
                   "ELX and more bytes than a header needs, to be sure of it, yes",
                   MemoryKind::Flash),
            "Offset 0x0: not an ELF file");
  EXPECT_EQ(Reason(noEeprom, MemoryKind::Eeprom), "No .eeprom section in the ELF file");
  EXPECT_EQ(Reason(elf.substr(0, 0x100), MemoryKind::Flash),
            "Offset 0x94: a segment lies outside the file");
  // Cut anywhere, the file is refused with a reason, never read past its end.
  for (std::size_t size = 0; size < elf.size(); size += 7) {
    SCOPED_TRACE(size);
    const std::string cut = elf.substr(0, size);
    for (MemoryKind kind : {MemoryKind::Flash, MemoryKind::Eeprom}) {
      try {
        ReadElfImage(cut, kind);
      } catch (const SourceFormatError& error) {
        EXPECT_NE(std::string(error.what()), "");
      }
    }
  }
}

TEST(SourceFormats, TheFormatComesFromTheNameOrIsNamed) {
  EXPECT_EQ(FormatOfFileName("fw.hex"), SourceFormat::IntelHex);
  EXPECT_EQ(FormatOfFileName("PROG.HEX"), SourceFormat::IntelHex);
  EXPECT_EQ(FormatOfFileName("fw.eep"), SourceFormat::IntelHex);
  EXPECT_EQ(FormatOfFileName("dir.bin/fw"), std::nullopt);
  EXPECT_EQ(FormatOfFileName("fw.BIN"), SourceFormat::Binary);
  EXPECT_EQ(FormatOfFileName("fw.raw"), SourceFormat::Binary);
  EXPECT_EQ(FormatOfFileName("fw.s19"), SourceFormat::SRecord);
  EXPECT_EQ(FormatOfFileName("fw.srec"), SourceFormat::SRecord);
  EXPECT_EQ(FormatOfFileName("build/fw.elf"), SourceFormat::Elf);
  EXPECT_EQ(FormatOfFileName("-"), std::nullopt);
  EXPECT_EQ(FormatOfFileName("notes.txt"), std::nullopt);
  EXPECT_EQ(FormatNamed("ihex"), SourceFormat::IntelHex);
  EXPECT_EQ(FormatNamed("ELF"), SourceFormat::Elf);
  EXPECT_EQ(FormatNamed("srec"), SourceFormat::SRecord);
  EXPECT_EQ(FormatNamed("bin"), SourceFormat::Binary);
  EXPECT_EQ(FormatNamed("coff"), std::nullopt);
  // avrdude's letters; 'a' (auto) is no format of its own.
  EXPECT_EQ(FormatOfLetter('i'), SourceFormat::IntelHex);
  EXPECT_EQ(FormatOfLetter('s'), SourceFormat::SRecord);
  EXPECT_EQ(FormatOfLetter('r'), SourceFormat::Binary);
  EXPECT_EQ(FormatOfLetter('e'), SourceFormat::Elf);
  EXPECT_EQ(FormatOfLetter('a'), std::nullopt);
  EXPECT_EQ(FormatOfLetter('I'), std::nullopt);
  EXPECT_FALSE(IsSavedFormat(SourceFormat::Elf));
  EXPECT_TRUE(IsSavedFormat(SourceFormat::Binary));
  EXPECT_THROW(ReadBinaryImage(""), SourceFormatError);
}

}  // namespace
