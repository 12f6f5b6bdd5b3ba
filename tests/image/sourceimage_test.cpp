/*
 * Checks the path from a file to its flash and EEPROM images: DetectFormat picks a format from
 * name and content, ReadSourceImage decodes the bytes, and ReadSourceFile does both for a path on
 * disk. A fault in the content comes back as a null Image with the reason in Problem, while a path
 * that is not a regular file throws FileOpenError. The fixtures hold the same program in several
 * formats, with the binary file as the reference for the others.
 */
#include "image/sourceimage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/textfile.h"
#include "testfiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(TARVELIN_TEST_DATA) + "/formats/" + name);
}

// Each char becomes an unsigned byte, so a 0xFF in a fixture equals the 0xFF in an image even
// where char is signed.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A missing image is recorded as a failure together with its reason, and the empty result lets the
// caller go on without touching a null pointer. ASSERT macros cannot be used here, since they need
// a void function.
Bytes BytesOf(const SourceData& data) {
  if (!data.Image) {
    ADD_FAILURE() << "no image: " << data.Problem;
    return {};
  }
  return Bytes(data.Image->Data(), data.Image->Data() + data.Image->Length());
}

TEST(SourceImage, EveryFormatGivesTheBytesOfTheSameProgram) {
  const Bytes flash = BytesOf(Fixture("formats.bin"));
  const Bytes eeprom = BytesOf(Fixture("formats-eeprom.bin"));
  for (const char* name : {"formats.hex", "formats.bin", "formats.srec", "formats.elf"}) {
    SCOPED_TRACE(name);
    const SourceImage source = ReadSourceImage(Fixture(name), DetectFormat(name, Fixture(name)));
    EXPECT_EQ(BytesOf(source.Flash), flash);
    EXPECT_EQ(source.DeviceName, "");
  }
  for (const char* name : {"formats-eeprom.eep", "formats-eeprom.bin", "formats-eeprom.srec"}) {
    SCOPED_TRACE(name);
    const SourceImage source = ReadSourceImage(Fixture(name), DetectFormat(name, Fixture(name)));
    // One image, for whichever memory the user writes it to.
    EXPECT_EQ(BytesOf(source.Eeprom), eeprom);
    // The pointers themselves are compared: both memories share one image, not two equal copies.
    // An ELF file differs, as it holds the two memories in separate sections.
    EXPECT_EQ(source.Flash.Image, source.Eeprom.Image);
  }
  const SourceImage elf = ReadSourceImage(Fixture("formats.elf"), SourceFormat::Elf);
  EXPECT_EQ(BytesOf(elf.Eeprom), eeprom);
}

TEST(SourceImage, AnElfFileFromTheToolchainNamesItsPart) {
  const SourceImage source = ReadSourceImage(Fixture("atmega328p.elf"), SourceFormat::Elf);
  EXPECT_EQ(source.DeviceName, "atmega328p");
  EXPECT_EQ(BytesOf(source.Flash), BytesOf(Fixture("atmega328p.bin")));
  EXPECT_EQ(BytesOf(source.Eeprom), BytesOf(Fixture("atmega328p-eeprom.bin")));
  EXPECT_FALSE(source.FlashMarked);
}

// A note that is there but cannot be read would let the file pass for any part.
TEST(SourceImage, ADamagedPartNoteRefusesBothMemories) {
  const std::string elf = Fixture("atmega328p.elf");
  // The explicit length 4 keeps the closing NUL in the search text; without it the constructor
  // would stop at "AVR".
  const std::size_t name = elf.find(std::string("AVR\0", 4));
  ASSERT_NE(name, std::string::npos);
  // An ELF note starts with three 4-byte words, the name size, the description size and the type,
  // so the owner's name begins 12 bytes in.
  const std::size_t note = name - 12;
  std::string longDescription = elf;
  longDescription[note + 4] = '\x7F';  // a description larger than the section
  std::string otherOwner = elf;
  otherOwner[name] = 'X';
  std::string nameOutside = elf;
  // The description begins at 16, after the 12-byte header and the 4-byte name; 28 bytes further
  // on is its eighth 32-bit word.
  nameOutside[note + 16 + 28] = '\x60';  // the name's offset points past the strings
  for (const std::string& damaged : {longDescription, otherOwner, nameOutside}) {
    const SourceImage source = ReadSourceImage(damaged, SourceFormat::Elf);
    EXPECT_EQ(source.Flash.Image, nullptr);
    EXPECT_EQ(source.Eeprom.Image, nullptr);
    EXPECT_NE(source.Flash.Problem.find(".note.gnu.avr.deviceinfo"), std::string::npos)
        << source.Flash.Problem;
  }
  // Cut anywhere, the file is refused with a reason or read whole, never past its end.
  for (std::size_t size = 0; size < elf.size(); size += 5) {
    const SourceImage cut = ReadSourceImage(elf.substr(0, size), SourceFormat::Elf);
    EXPECT_TRUE(cut.Flash.Image != nullptr || !cut.Flash.Problem.empty());
  }
}

TEST(SourceImage, TheFormatComesFromTheExtensionElseFromTheContent) {
  struct Case {
    const char* path;
    std::string bytes;
    SourceFormat format;
  };
  // For names whose extension settles nothing, the content is judged past a byte order mark, blank
  // lines, indentation and a line starting with a semicolon. An S alone is not enough for an
  // S-record: "Sx" falls back to Intel HEX.
  const std::vector<Case> cases{
      {"firmware", Fixture("formats.elf"), SourceFormat::Elf},
      {"build/firmware.out", Fixture("atmega328p.elf"), SourceFormat::Elf},
      {"firmware", ":0100000055AA\n:00000001FF\n", SourceFormat::IntelHex},
      {"firmware.txt", "\xEF\xBB\xBF\r\n\r\n; made by hand\n:00000001FF\n", SourceFormat::IntelHex},
      {"-", Fixture("formats.srec"), SourceFormat::SRecord},
      {"dump.s", "\n  S1050010AABB85\n", SourceFormat::SRecord},
      // An extension that names a format wins: the reader of that format then says why.
      {"firmware.hex", Fixture("formats.elf"), SourceFormat::IntelHex},
      {"firmware.bin", ":00000001FF\n", SourceFormat::Binary},
      // Nothing says: Intel HEX, whose reader names the first line it cannot read.
      {"notes.txt", "hello\n", SourceFormat::IntelHex},
      {"image", std::string("\0\1\2", 3), SourceFormat::IntelHex},
      {"empty", "", SourceFormat::IntelHex},
      {"Sierra", "Sx\n", SourceFormat::IntelHex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DetectFormat(c.path, c.bytes), c.format);
  }
}

TEST(SourceImage, AnEmptyFileSaysSo) {
  for (const SourceFormat format : {SourceFormat::IntelHex, SourceFormat::SRecord}) {
    const SourceImage source = ReadSourceImage("", format);
    EXPECT_EQ(source.Flash.Image, nullptr);
    EXPECT_EQ(source.Flash.Problem, "Line 1: the file is empty");
    EXPECT_EQ(source.Eeprom.Problem, "Line 1: the file is empty");
  }
  for (const SourceFormat format : {SourceFormat::Binary, SourceFormat::Elf}) {
    // Formats made of bytes give the place as an offset from 0, those made of text as a line from
    // 1.
    EXPECT_EQ(ReadSourceImage("", format).Flash.Problem, "Offset 0: the file is empty");
  }
}

TEST(SourceImage, TheSegmentRecordOnTheFirstLineMarksAFlashFile) {
  const std::string data = ":0100000055AA\r\n:00000001FF\r\n";
  EXPECT_TRUE(ReadSourceImage(":020000020000FC\r\n" + data, SourceFormat::IntelHex).FlashMarked);
  EXPECT_TRUE(
      ReadSourceImage("\xEF\xBB\xBF:020000020000FC\n" + data, SourceFormat::IntelHex).FlashMarked);
  EXPECT_FALSE(ReadSourceImage(data, SourceFormat::IntelHex).FlashMarked);
  // The same record after the end record does not count as a mark.
  EXPECT_FALSE(ReadSourceImage(data + ":020000020000FC\n", SourceFormat::IntelHex).FlashMarked);
  // A damaged file is marked all the same: the load reports its fault.
  const SourceImage damaged =
      ReadSourceImage(":020000020000FC\n:0100000055AB\n", SourceFormat::IntelHex);
  EXPECT_TRUE(damaged.FlashMarked);
  EXPECT_EQ(damaged.Flash.Problem, "Line 2: checksum error");
}

TEST(SourceImage, ReadDataStandForTheFileTheirSaveWouldWrite) {
  DataContainer data(64);
  for (std::uint8_t i = 0; i < 20; ++i) data.Push(i);
  const SourceImage flash = SourceImageOfData(data, MemoryKind::Flash);
  EXPECT_TRUE(flash.FlashMarked);
  ASSERT_NE(flash.Flash.Image, nullptr);
  EXPECT_EQ(flash.Flash.Image->Length(), 32u);  // whole 16-byte records
  EXPECT_EQ(flash.Flash.Image->At(19), 19);
  EXPECT_EQ(flash.Flash.Image->At(20), 0xFF);
  EXPECT_FALSE(SourceImageOfData(data, MemoryKind::Eeprom).FlashMarked);
  // An empty container saves no lines at all, so there is no file for an image to stand for.
  EXPECT_EQ(SourceImageOfData(DataContainer(), MemoryKind::Flash).Flash.Image, nullptr);
}

// Only a regular file is a source: a device or a pipe typed as a file name could block
// or never end.
TEST(SourceImage, WhatIsNotARegularFileIsRefusedAndSaysWhy) {
  TempDir dir;
  const std::string fifo = dir / "pipe.hex";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The pipe has no writer, so a plain open for reading would hang the test; the kind of file has
  // to be checked before that.
  for (const std::string& path : {std::string("/dev/zero"), fifo, dir.Path()}) {
    SCOPED_TRACE(path);
    try {
      ReadSourceFile(path);
      ADD_FAILURE() << "read";
    } catch (const FileOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path + " (is not a regular file)");
    }
  }
  const std::string srec = dir.Write("firmware", Fixture("formats.srec"));
  // This name has no extension, so the content decides; in the next call the format passed in
  // overrides what the content says.
  EXPECT_EQ(ReadSourceFile(srec).Format, SourceFormat::SRecord);
  EXPECT_EQ(ReadSourceFile(srec, SourceFormat::Binary).Format, SourceFormat::Binary);
}

TEST(SourceImage, TheDialogFilterListsEveryFormat) {
  // Titles and pattern lists alternate between the bars. The first entry joins the patterns of the
  // four formats in the order in which they follow.
  EXPECT_EQ(SourceFileFilter(),
            "Source files|*.hex; *.eep; *.ihex; *.ihx; *.bin; *.raw; *.srec; *.s19; *.s28; "
            "*.s37; *.mot; *.elf|Intel HEX format|*.hex; *.eep; *.ihex; *.ihx|Binary image|"
            "*.bin; *.raw|"
            "Motorola S-record|*.srec; *.s19; *.s28; *.s37; *.mot|ELF program|*.elf|"
            "All files|*");
}

}  // namespace
