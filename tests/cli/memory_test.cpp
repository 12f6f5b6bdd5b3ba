/*
 * Writes, reads back, verifies and identifies two simulated devices, Pump at address 5 and Fan at
 * address 9, through the command line program. Sources are generated patterns saved as Intel HEX,
 * and results are judged by the exit code, the summary on standard output, the messages on
 * standard error and the bytes read back. Steps within a test build on each other, as a verify
 * relies on the write before it. The last two tests count the progress lines given when there is
 * no terminal.
 */
#include <sstream>

#include "clibustest.h"

namespace {

class CliMemory : public CliBusTest {};

// Each device gets its own file, so a reply from the wrong device or a write that
// reaches both would show in the read-back.
TEST_F(CliMemory, WritesReadsBackAndVerifiesTheFlashOfTwoDevices) {
  // Neither length is a multiple of the 64-byte page: 1000 is 15 pages and 40 bytes, 5000 is 78
  // pages and 8 bytes, so both end in a partly filled page. 5000 bytes would not fit Pump's 4096.
  const std::vector<std::uint8_t> pumpFirmware = Pattern(1000, 1);
  const std::vector<std::uint8_t> fanFirmware = Pattern(5000, 2);
  File("pump.hex", IntelHexText(pumpFirmware, true));
  File("fan.hex", IntelHexText(fanFirmware, true));

  CliResult pump = Run({"write-flash", "pump.hex", "--device", "Pump", "--yes", "--verify"});
  ASSERT_EQ(pump.ExitCode, 0) << pump.Err;
  EXPECT_EQ(pump.Out, "Pump (address 5): write-flash, verify-flash: Complete successfully\n");
  // Standard output joins both steps in one line, while standard error reports the write and the
  // verify separately, hence 2.
  EXPECT_EQ(Count(pump.Err, "Complete successfully"), 2) << pump.Err;
  // The question is still printed with --yes, which only answers it.
  EXPECT_TRUE(Has(pump.Err, "Do you really want to rewrite firmware to device?")) << pump.Err;

  // A flash write is followed by a verify by default, so --no-verify is needed for a summary with
  // one step. A device chosen by address is shown by its address, not by its name.
  CliResult fan = Run({"write-flash", "fan.hex", "--address", "9", "--yes", "--no-verify"});
  ASSERT_EQ(fan.ExitCode, 0) << fan.Err;
  EXPECT_EQ(fan.Out, "address 9: write-flash: Complete successfully\n");

  const CliResult read = Run({"read-flash", "out-{name}.hex", "--all"});
  ASSERT_EQ(read.ExitCode, 0) << read.Err;
  EXPECT_EQ(read.Out,
            "Pump (address 5): read-flash: Complete successfully, saved to out-Pump.hex\n"
            "Fan (address 9): read-flash: Complete successfully, saved to out-Fan.hex\n");
  EXPECT_EQ(Image(ParseHex(ReadFile(dir / "out-Pump.hex")), PumpFlash),
            Padded(pumpFirmware, PumpFlash));
  EXPECT_EQ(Image(ParseHex(ReadFile(dir / "out-Fan.hex")), FanFlash),
            Padded(fanFirmware, FanFlash));
  // The saved file covers the whole flash.
  EXPECT_EQ(ParseHex(ReadFile(dir / "out-Fan.hex")).size(), FanFlash);

  // The lower-case "pump" must find the item "Pump".
  EXPECT_EQ(Run({"verify-flash", "pump.hex", "--device", "pump"}).ExitCode, 0);
  EXPECT_EQ(Run({"verify-flash", "fan.hex", "--device", "Fan"}).ExitCode, 0);
  // The data just read verify too: a read's file is a source file.
  EXPECT_EQ(Run({"verify-flash", "out-Fan.hex", "--device", "Fan"}).ExitCode, 0);
}

TEST_F(CliMemory, WritesReadsBackAndVerifiesTheEepromOfTwoDevices) {
  const std::vector<std::uint8_t> pumpData = Pattern(100, 3);
  // 512 bytes fill Fan's whole EEPROM, so its read-back is compared without padding; Pump's 100 of
  // 256 bytes need it.
  const std::vector<std::uint8_t> fanData = Pattern(512, 4);
  File("pump.eep", IntelHexText(pumpData, false));
  File("fan.eep", IntelHexText(fanData, false));

  CliResult pump = Run({"write-eeprom", "pump.eep", "--device", "Pump", "--yes", "--verify"});
  ASSERT_EQ(pump.ExitCode, 0) << pump.Err;
  EXPECT_EQ(pump.Out, "Pump (address 5): write-eeprom, verify-eeprom: Complete successfully\n");
  EXPECT_TRUE(Has(pump.Err, "Do you really want to rewrite\n EEPROM data to device?")) << pump.Err;
  ASSERT_EQ(Run({"write-eeprom", "fan.eep", "--device", "Fan", "-y"}).ExitCode, 0);

  EXPECT_EQ(ReadBack("read-eeprom", "Pump", PumpEeprom), Padded(pumpData, PumpEeprom));
  EXPECT_EQ(ReadBack("read-eeprom", "Fan", FanEeprom), fanData);
  const CliResult verify = Run({"verify-eeprom", "fan.eep", "--device", "Fan"});
  EXPECT_EQ(verify.ExitCode, 0) << verify.Err;
  // Flash and EEPROM are apart: the EEPROM writes left the flash erased.
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));
}

TEST_F(CliMemory, AVerifyThatFindsADifferenceSaysWhereAndExitsWithEleven) {
  File("fw.hex", IntelHexText(Pattern(300, 5), true));
  ASSERT_EQ(Run({"write-flash", "fw.hex", "--address", "5", "--yes"}).ExitCode, 0);
  std::vector<std::uint8_t> changed = Pattern(300, 5);
  // Flipping a bit makes the byte differ whatever the pattern holds there. 70 / 64 = 1, so the
  // message must name page 1, counted from 0.
  changed[70] ^= 0x01;  // in page 1 of 64 bytes
  File("changed.hex", IntelHexText(changed, true));
  // Never written to the device, so the EEPROM verify below compares it with memory that does not
  // hold it.
  File("changed.eep", IntelHexText(Pattern(16, 6), false));

  const CliResult flash = Run({"verify-flash", "changed.hex", "--address", "5"});
  EXPECT_EQ(flash.ExitCode, 11);
  EXPECT_TRUE(Has(flash.Err, "Page#1 doesn't correspond to a model.")) << flash.Err;
  EXPECT_TRUE(Has(flash.Err, "Data differ")) << flash.Err;
  // The summary repeats the exit code next to its meaning, so the output alone tells how the step
  // ended.
  EXPECT_EQ(flash.Out, "address 5: verify-flash: verify mismatch (exit 11)\n");

  const CliResult eeprom = Run({"verify-eeprom", "changed.eep", "--address", "5"});
  EXPECT_EQ(eeprom.ExitCode, 11);
  EXPECT_TRUE(Has(eeprom.Err, "Data differ")) << eeprom.Err;
}

TEST_F(CliMemory, IdentifyShowsSignatureModelAndSizesAlsoAsJson) {
  const CliResult text = Run({"identify", "--all"});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_EQ(text.Out,
            "Pump (address 5): 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n"
            "Fan (address 9): 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n");

  const CliResult json = Run({"identify", "--address", "9", "--json", "--quiet"});
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_EQ(json.Err, "");
  // These are searched for in the raw text, so the space after each colon counts as well as the
  // value.
  for (const char* field :
       {"\"command\": \"identify\"", "\"port\": \"sim:bus.cfg\"", "\"baudrate\": 115200",
        "\"exit_code\": 0", "\"address\": 9", "\"signature\": \"1E9307\"", "\"model\": \"ATmega8\"",
        "\"flash_size\": 8192", "\"eeprom_size\": 512", "\"page_size\": 64",
        "\"result\": \"success\""}) {
    EXPECT_TRUE(Has(json.Out, field)) << field << "\n" << json.Out;
  }
}

TEST_F(CliMemory, WithoutATerminalProgressComesOneLinePerStep) {
  File("fw.eep", IntelHexText(Pattern(32, 7), false));
  const CliResult result =
      Run({"write-eeprom", "fw.eep", "--address", "9", "--yes", "--no-verify"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  // EEPROM steps: signature matched, command sent, request served, done.
  for (const char* step : {" 25% 1/4 ", " 50% 2/4 ", " 75% 3/4 ", "100% 4/4 "}) {
    EXPECT_TRUE(Has(result.Err, step)) << step << "\n" << result.Err;
  }
  // All 32 bytes of the file go in one request, which is why the whole write is only four steps.
  EXPECT_TRUE(Has(result.Err, "Request to 32 bytes")) << result.Err;
  // A carriage return would mean that a line is being redrawn in place, which only garbles a log
  // file or a pipe.
  EXPECT_FALSE(Has(result.Err, "\r")) << "no redrawing without a terminal";

  const CliResult quiet =
      Run({"write-eeprom", "fw.eep", "--address", "9", "--yes", "--quiet", "--no-verify"});
  EXPECT_EQ(quiet.ExitCode, 0);
  // --quiet silences standard error only; the summary on standard output must stay.
  EXPECT_EQ(quiet.Err, "");
  EXPECT_EQ(quiet.Out, "address 9: write-eeprom: Complete successfully\n");
}

// A whole flash, 64 pages written and 64 verified: one line per 5 % of each operation, the
// last at 100 %, and no line for a page request alone. The interval is an hour, so only
// the progress makes lines.
TEST_F(CliMemory, WithoutATerminalALongWriteGetsALineEvery5Percent) {
  File("fw.hex", IntelHexText(Pattern(PumpFlash, 2), true));
  const CliResult result =
      RunTimed({.ProgressLineMs = 3600000}, {"write-flash", "fw.hex", "-ya5", "--verify"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  std::istringstream lines(result.Err);
  std::vector<std::string> steps;
  int alone = 0;
  for (std::string line; std::getline(lines, line);) {
    // With the number padded to three columns, the percent sign of a progress line is at index 3;
    // other messages are passed over.
    if (line.find("% ") == 3) steps.push_back(line);
    // Searching backwards from position 0 can match only at the start, so this counts lines that
    // begin with the text.
    if (line.rfind("Request page#", 0) == 0) ++alone;
  }
  EXPECT_EQ(alone, 0) << result.Err;
  // 100 / 5 gives about 20 lines for each operation. One page is about 1.6% of the flash, so lines
  // cannot fall exactly on multiples of 5; 18 to 22 are accepted for each, 36 to 44 together.
  EXPECT_LE(steps.size(), 2u * 22u) << result.Err;
  EXPECT_GE(steps.size(), 2u * 18u) << result.Err;
  // Once for the write and once for the verify: each operation must report its own end.
  EXPECT_EQ(Count(result.Err, "100% "), 2) << result.Err;
}

}  // namespace
