/*
 * Runs the command line program on Intel HEX, raw binary, S-record and ELF sources and checks what
 * reaches the device's memory. The good files follow one path: the memory is filled with 0xFF, the
 * file is written to address 5, and the read-back must equal the expected bytes. The other tests
 * feed damaged files or wrong --format values and compare the exit code and the message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "clibustest.h"

namespace {

// One program, formats.S, made into every format by avr-objcopy (tests/data/formats).
class CliFormats : public CliBusTest {
 protected:
  static std::string Fixture(const std::string& name) {
    return ReadFile(std::string(TARVELIN_TEST_DATA) + "/formats/" + name);
  }
  static std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
    const std::string text = Fixture(name);
    // The iterator pair picks the range constructor, and each char becomes an unsigned byte, so a
    // 0xFF in the file compares as 255 and not as -1.
    return {text.begin(), text.end()};
  }

  // Erases the memory through a file of 0xFF, so that only the next write shows.
  void Erase(const std::string& command, std::size_t size) {
    File("erased.hex",
         IntelHexText(std::vector<std::uint8_t>(size, 0xFF), command == "write-flash"));
    // A fatal assertion ends only this helper, not the test that called it; the calling test goes
    // on with its next statement.
    ASSERT_EQ(Run({command, "erased.hex", "-qya5"}).ExitCode, 0);
  }

  // Writes go to address 5 while the read-back asks for "Pump", so the two must be the same
  // device. The whole memory is compared, not just the program, so a stray byte past its end fails
  // too.
  void ExpectEveryFormatWrites(const std::string& command, const std::string& readCommand,
                               std::size_t size, const std::vector<std::string>& files,
                               const std::vector<std::uint8_t>& expected) {
    for (const std::string& name : files) {
      SCOPED_TRACE(name);
      Erase(command, size);
      File(name, Fixture(name));
      const CliResult result = Run({command, name, "-ya5", "--verify"});
      EXPECT_EQ(result.ExitCode, 0) << result.Err;
      EXPECT_EQ(ReadBack(readCommand, "Pump", size), Padded(expected, size));
    }
  }
};

TEST_F(CliFormats, TheSameProgramInEveryFormatPutsTheSameBytesInFlash) {
  ExpectEveryFormatWrites("write-flash", "read-flash", PumpFlash,
                          {"formats.hex", "formats.bin", "formats.srec", "formats.elf"},
                          FixtureBytes("formats.bin"));
}

// The same formats.elf serves here and in the flash test: it holds the data of both memories, and
// the command decides which are written.
TEST_F(CliFormats, TheSameDataInEveryFormatPutsTheSameBytesInTheEeprom) {
  ExpectEveryFormatWrites(
      "write-eeprom", "read-eeprom", PumpEeprom,
      {"formats-eeprom.eep", "formats-eeprom.bin", "formats-eeprom.srec", "formats.elf"},
      FixtureBytes("formats-eeprom.bin"));
}

TEST_F(CliFormats, FormatOverridesTheNameAndAppliesToStandardInput) {
  Erase("write-flash", PumpFlash);
  // The name ends in .txt, so only --format can tell that these are S-records.
  File("firmware.txt", Fixture("formats.srec"));
  const CliResult named = Run({"write-flash", "firmware.txt", "-ya5", "--format", "srec"});
  EXPECT_EQ(named.ExitCode, 0) << named.Err;
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash),
            Padded(FixtureBytes("formats.bin"), PumpFlash));

  // Standard input has no name to judge by. This verify passes only because the S-record write
  // above left the program in flash.
  const CliResult piped = RunCliWithInput(dir.Path(), {"verify-flash", "-", "-a5", "-f", "elf"},
                                          Fixture("formats.elf"));
  EXPECT_EQ(piped.ExitCode, 0) << piped.Err;
}

// What the usual tools write as they write it: srec_cat's S-records have no end record
// without a start address; an old DOS tool ends its HEX text with a Ctrl-Z.
TEST_F(CliFormats, FilesOfTheUsualToolsAreAccepted) {
  // 40 bytes at 32 a record make two S1 records, of 32 and 8 bytes.
  const std::vector<std::uint8_t> image = Pattern(40, 6);
  std::string srec = "S0220000687474703A2F2F737265636F72642E736F75726365666F7267652E6E65742F1D\r\n";
  for (std::size_t at = 0; at < image.size(); at += 32) {
    const std::size_t count = std::min<std::size_t>(32, image.size() - at);
    // The length byte counts two address bytes, the data and the checksum, hence the 3. The second
    // record has at = 32 and count = 8: it begins S10B0020 and its sum starts at 11 + 0 + 32 = 43.
    // The checksum is the inverted low byte of the full sum.
    unsigned sum = static_cast<unsigned>(count + 3 + (at >> 8) + (at & 0xFF));
    char text[16];
    std::snprintf(text, sizeof text, "S1%02X%04X", static_cast<unsigned>(count + 3),
                  static_cast<unsigned>(at));
    srec += text;
    for (std::size_t i = 0; i < count; ++i) {
      std::snprintf(text, sizeof text, "%02X", image[at + i]);
      srec += text;
      sum += image[at + i];
    }
    std::snprintf(text, sizeof text, "%02X\r\n", ~sum & 0xFF);
    srec += text;
  }
  std::string hex = IntelHexText(image, true);
  // The Ctrl-Z goes before the end record's line break; appended piece by piece, as GCC
  // 12's Release build takes an insert into the string for an overlapping copy.
  const std::string lineBreak = hex.substr(hex.size() - 2);
  hex.resize(hex.size() - 2);
  hex += '\x1A';
  hex += lineBreak;
  // The count record is added to a copy, so srec can take a different one below.
  const std::vector<std::pair<std::string, std::string>> files{
      {"srec-cat.srec", srec + "S5030002FA\r\n"}, {"dos.hex", hex}};
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    Erase("write-flash", PumpFlash);
    File(name, text);
    const CliResult result = Run({"write-flash", name, "-ya5"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), Padded(image, PumpFlash));
  }
  // A count record that disagrees is a file that lost records.
  File("lost.srec", srec + "S5030003F9\r\n");
  const CliResult lost = Run({"write-flash", "lost.srec", "-ya5"});
  EXPECT_EQ(lost.ExitCode, 4);
  EXPECT_EQ(lost.Err,
            "Source file format error.\nLine 4: the count record says 3 data records, the file "
            "has 2 before it\n");
}

TEST_F(CliFormats, ABadFileSaysWhereAndWhyBeforeAnythingIsSent) {
  // 05 + 00 + 10 + AA + BB is 17A in hex, so the checksum would have to be 85, not 00.
  File("bad.srec", "S1050010AABB00\nS9030000FC\n");
  const CliResult srec = Run({"write-flash", "bad.srec", "-ya5"});
  EXPECT_EQ(srec.ExitCode, 4);
  EXPECT_EQ(srec.Err, "Source file format error.\nLine 1: checksum error\n");
  // A 32-bit ELF header takes 52 bytes, so 40 cut it short.
  File("bad.elf", Fixture("formats.elf").substr(0, 40));
  const CliResult elf = Run({"write-eeprom", "bad.elf", "-ya5"});
  EXPECT_EQ(elf.ExitCode, 4);
  EXPECT_EQ(elf.Err, "Source file format error.\nOffset 0x0: too short for an ELF file\n");

  // The test never creates fw.x, yet the exit code is 2 and not 4: the format name is judged
  // before the file.
  const CliResult usage = Run({"write-flash", "fw.x", "-ya5", "--format", "coff"});
  EXPECT_EQ(usage.ExitCode, 2);
  EXPECT_TRUE(Has(usage.Err, "--format: ihex, bin, srec or elf, not coff")) << usage.Err;
  const CliResult read = Run({"read-flash", "out.bin", "-a5", "--format", "elf"});
  EXPECT_EQ(read.ExitCode, 2);
  EXPECT_TRUE(
      Has(read.Err, "read-flash out.bin: a read saves Intel HEX, S-record or raw binary, not ELF"))
      << read.Err;
}

}  // namespace
