#include <gtest/gtest.h>

#include "clibustest.h"

namespace {

class CliOptions : public CliBusTest {};

// The short options as avrdude users type them: clustered, with the value attached or
// following, before or after the command.
TEST_F(CliOptions, ShortOptionsClusterAndTakeAttachedValues) {
  const std::string fan = "1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n";
  const std::vector<std::vector<std::string>> lines{
      {"identify", "-a9"},  {"identify", "-a=9"},  {"identify", "-qa", "9"},
      {"-qa9", "identify"}, {"identify", "-yqa9"}, {"-q", "--address=9", "identify"},
  };
  for (const auto& arguments : lines) {
    std::string line;
    for (const std::string& arg : arguments) line += arg + " ";
    SCOPED_TRACE(line);
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "address 9: " + fan);
  }
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"identify", "-qd", "Fan"},
                                                                     {"identify", "-dFan", "-q"}}) {
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "Fan (address 9): " + fan);
  }
}

TEST_F(CliOptions, DevicesAndAddressesKeepTheOrderGivenAcrossOptions) {
  const CliResult result = Run({"identify", "-a", "9", "--device", "Pump", "-a5", "-q", "-dFan"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out,
            "address 9: 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n"
            "Pump (address 5): 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n"
            "address 5: 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n"
            "Fan (address 9): 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n");
}

TEST_F(CliOptions, AnUnknownLetterInAClusterIsNamed) {
  const CliResult result = Run({"identify", "-yx", "-a9"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(Has(result.Err, "unknown option -x")) << result.Err;
  EXPECT_EQ(result.Out, "");
}

// After "--" everything is a word: a FILE may start with a dash.
TEST_F(CliOptions, AfterTwoDashesAFileMayStartWithADash) {
  const CliResult result = Run({"read-eeprom", "-a9", "-q", "--", "-backup.eep"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(FileExists(dir / "-backup.eep"));
}

}  // namespace
