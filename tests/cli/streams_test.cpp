#include <gtest/gtest.h>

#include "clibustest.h"

namespace {

class CliStreams : public CliBusTest {
 protected:
  CliResult RunWithInput(const std::vector<std::string>& arguments, const std::string& input) {
    return RunCliWithInput(dir.Path(), arguments, input);
  }
};

// "-" as the FILE of a read is standard output: the same bytes a file would get, the
// summary on standard error, and no file named "-".
TEST_F(CliStreams, AReadToADashWritesTheHexToStandardOutput) {
  File("fw.eep", IntelHexText(Pattern(PumpEeprom, 4), false));
  ASSERT_EQ(Run({"write-eeprom", "fw.eep", "-qya5"}).ExitCode, 0);
  const CliResult result = Run({"read-eeprom", "-", "-a", "5"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_FALSE(FileExists(dir / "-"));
  EXPECT_EQ(Image(ParseHex(result.Out), PumpEeprom), Pattern(PumpEeprom, 4));
  EXPECT_TRUE(Has(result.Err, "address 5: read-eeprom: Complete successfully, saved to -"))
      << result.Err;
  ASSERT_EQ(Run({"read-eeprom", "file.eep", "-qa5"}).ExitCode, 0);
  EXPECT_EQ(result.Out, ReadFile(dir / "file.eep"));
}

// A source from a pipe, named "-" or /dev/stdin, lands in the device like a file.
TEST_F(CliStreams, ASourceFromStandardInputIsWritten) {
  for (const char* name : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = Pattern(PumpEeprom, name[0] == '-' ? 1 : 2);
    const CliResult result =
        RunWithInput({"write-eeprom", name, "-ya5", "--verify"}, IntelHexText(bytes, false));
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(ReadBack("read-eeprom", "Pump", PumpEeprom), bytes);
  }
}

TEST_F(CliStreams, StandardInputCannotCarryTheFileAndTheAnswer) {
  const CliResult result =
      RunWithInput({"write-eeprom", "-", "-a5"}, IntelHexText(Pattern(16, 1), false));
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_TRUE(Has(result.Err,
                  "write-eeprom asks before it writes, and standard input carried the file: "
                  "nothing was sent; pass --yes to answer Yes."))
      << result.Err;
}

TEST_F(CliStreams, JsonAndAReadToStandardOutputDoNotMix) {
  const CliResult result = Run({"read-flash", "-", "-a5", "--json"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(Has(result.Err, "--json and a read to - would both write to standard output"))
      << result.Err;
}

// An empty pipe is a source like an empty file: nothing to write, and it says so.
TEST_F(CliStreams, AnEmptyStandardInputIsASourceFileError) {
  const CliResult result = RunWithInput({"write-flash", "-", "-ya5"}, "");
  EXPECT_EQ(result.ExitCode, 4) << result.Err;
}

}  // namespace
