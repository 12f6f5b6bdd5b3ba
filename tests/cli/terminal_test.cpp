/*
 * Runs the command line on a terminal with a typed answer and checks both what the user sees and
 * what the device holds afterwards. The answer decides whether a write goes ahead, and a separate
 * read-back run confirms the result.
 */
#include <regex>

#include "clibustest.h"

namespace {

class CliTerminal : public CliBusTest {};

TEST_F(CliTerminal, TheQuestionIsAskedOnTheTerminalAndYesWrites) {
  File("fw.eep", IntelHexText(Pattern(48, 5), false));
  const CliResult result =
      RunCliOnTerminal(dir.Path(), {"write-eeprom", "fw.eep", "--address", "5"}, "y\n");
  EXPECT_EQ(result.ExitCode, 0) << result.Out;
  EXPECT_TRUE(Has(result.Out, "Do you really want to rewrite\r\n EEPROM data to device? [y/N] "))
      << result.Out;
  // The bar is redrawn in place: carriage return, bar, percentage, elapsed time.
  EXPECT_TRUE(Has(result.Out, "\r[")) << result.Out;
  // Minutes and seconds of whatever the run took on this machine.
  EXPECT_TRUE(std::regex_search(result.Out, std::regex(R"(\] 100% \d\d:\d\d)"))) << result.Out;
  EXPECT_TRUE(Has(result.Out, "Complete successfully")) << result.Out;
  // Only 48 bytes were written to a fresh EEPROM, so the expected image is filled up to the full
  // size.
  EXPECT_EQ(ReadBack("read-eeprom", "Pump", PumpEeprom), Padded(Pattern(48, 5), PumpEeprom));
}

TEST_F(CliTerminal, NoOnTheTerminalSendsNothing) {
  File("fw.hex", IntelHexText(Pattern(48, 6), true));
  const CliResult result =
      RunCliOnTerminal(dir.Path(), {"write-flash", "fw.hex", "--address", "5"}, "n\n");
  // Exit code 3 means not confirmed, the same code that a missing answer gives.
  EXPECT_EQ(result.ExitCode, 3) << result.Out;
  EXPECT_TRUE(Has(result.Out, "Do you really want to rewrite firmware to device? [y/N] "))
      << result.Out;
  // The fresh device still reads as erased, 0xFF throughout, so the refused write changed nothing.
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));
}

}  // namespace
