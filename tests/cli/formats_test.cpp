#include <gtest/gtest.h>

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
    return {text.begin(), text.end()};
  }

  // Erases the memory through a file of 0xFF, so that only the next write shows.
  void Erase(const std::string& command, std::size_t size) {
    File("erased.hex",
         IntelHexText(std::vector<std::uint8_t>(size, 0xFF), command == "write-flash"));
    ASSERT_EQ(Run({command, "erased.hex", "-qya5"}).ExitCode, 0);
  }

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

TEST_F(CliFormats, TheSameDataInEveryFormatPutsTheSameBytesInTheEeprom) {
  ExpectEveryFormatWrites(
      "write-eeprom", "read-eeprom", PumpEeprom,
      {"formats-eeprom.eep", "formats-eeprom.bin", "formats-eeprom.srec", "formats.elf"},
      FixtureBytes("formats-eeprom.bin"));
}

TEST_F(CliFormats, FormatOverridesTheNameAndAppliesToStandardInput) {
  Erase("write-flash", PumpFlash);
  File("firmware.txt", Fixture("formats.srec"));
  const CliResult named = Run({"write-flash", "firmware.txt", "-ya5", "--format", "srec"});
  EXPECT_EQ(named.ExitCode, 0) << named.Err;
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash),
            Padded(FixtureBytes("formats.bin"), PumpFlash));

  const CliResult piped = RunCliWithInput(dir.Path(), {"verify-flash", "-", "-a5", "-f", "elf"},
                                          Fixture("formats.elf"));
  EXPECT_EQ(piped.ExitCode, 0) << piped.Err;
}

TEST_F(CliFormats, ABadFileSaysWhereAndWhyBeforeAnythingIsSent) {
  File("bad.srec", "S1050010AABB00\nS9030000FC\n");
  const CliResult srec = Run({"write-flash", "bad.srec", "-ya5"});
  EXPECT_EQ(srec.ExitCode, 4);
  EXPECT_EQ(srec.Err, "Source file format error.\nLine 1: checksum error\n");
  File("bad.elf", Fixture("formats.elf").substr(0, 40));
  const CliResult elf = Run({"write-eeprom", "bad.elf", "-ya5"});
  EXPECT_EQ(elf.ExitCode, 4);
  EXPECT_EQ(elf.Err, "Source file format error.\nOffset 0x0: too short for an ELF file\n");

  const CliResult usage = Run({"write-flash", "fw.x", "-ya5", "--format", "coff"});
  EXPECT_EQ(usage.ExitCode, 2);
  EXPECT_TRUE(Has(usage.Err, "--format: ihex, bin, srec or elf, not coff")) << usage.Err;
  const CliResult read = Run({"read-flash", "out.bin", "-a5", "--format", "bin"});
  EXPECT_EQ(read.ExitCode, 2);
  EXPECT_TRUE(Has(read.Err, "a read saves Intel HEX only")) << read.Err;
}

}  // namespace
