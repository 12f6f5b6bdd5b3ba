// --expect: a firmware goes only to devices of the models it is meant for.
#include "clibustest.h"

namespace {

// Runs the command-line program against a simulated bus and checks which devices accept a write,
// by exit code, by printed text and by reading the memory back in later runs. The model to match
// comes from the command line in the first tests and from an ELF file in the last one. A refusal
// costs only the device concerned: the others are still written, and the run as a whole ends with
// 15.
class CliExpect : public CliBusTest {};

TEST_F(CliExpect, ADeviceOfAnotherModelIsRefusedBeforeAnythingIsWritten) {
  const std::vector<std::uint8_t> firmware = Pattern(300, 14);
  File("fw.hex", IntelHexText(firmware, true));
  const CliResult result =
      Run({"write-flash", "fw.hex", "--all", "--yes", "--verify", "--expect", "ATmega48"});
  EXPECT_EQ(result.ExitCode, 15);
  // The refused Fan has no verify-flash entry, because its chain of operations ends at the
  // refusal.
  EXPECT_EQ(result.Out,
            "Pump (address 5): write-flash, verify-flash: Complete successfully\n"
            "Fan (address 9): write-flash: wrong model (exit 15)\n");
  EXPECT_TRUE(Has(result.Err,
                  "ATmega8 (signature 1E9307) is not the expected model: ATmega48; nothing was "
                  "written.\n"))
      << result.Err;
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), Padded(firmware, PumpFlash));
  // Pump's success alone would not show that Fan was spared, so its whole flash must still read
  // 0xFF.
  EXPECT_EQ(ReadBack("read-flash", "Fan", FanFlash), std::vector<std::uint8_t>(FanFlash, 0xFF));
}

TEST_F(CliExpect, NamesAndSignaturesInAnyCaseAndRepeatedFormAList) {
  File("fw.eep", IntelHexText(Pattern(16, 15), false));
  struct Case {
    std::vector<std::string> expect;
    int exitCode;
  };
  // The device at address 5 is an ATmega48 with signature 1E9205. One match in the list is enough,
  // whether the values come from repeated options or a comma list. A near miss must fail: 1E9206
  // differs in the last digit, and ATmega4 is only the beginning of ATmega48.
  const Case cases[] = {
      {{"--expect", "atmega48"}, 0},
      {{"--expect", "1e9205"}, 0},
      {{"--expect", "ATmega16", "--expect", "ATmega48"}, 0},
      {{"--expect", "1E9403,1E9205"}, 0},
      {{"--expect", "ATmega16"}, 15},
      {{"--expect", "1E9206"}, 15},
      {{"--expect", "ATmega4"}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect.back());
    std::vector<std::string> args{"write-eeprom", "fw.eep", "--address", "5", "--yes"};
    args.insert(args.end(), c.expect.begin(), c.expect.end());
    const CliResult result = Run(args);
    EXPECT_EQ(result.ExitCode, c.exitCode) << result.Err;
  }
  // The check also guards a command that writes nothing.
  EXPECT_EQ(Run({"identify", "--address", "9", "--expect", "ATmega48"}).ExitCode, 15);
  EXPECT_EQ(Run({"identify", "--address", "9", "--expect", "ATmega8"}).ExitCode, 0);
}

TEST_F(CliExpect, AnEmptyModelOrAScanWithExpectIsAUsageError) {
  const CliResult empty = Run({"identify", "--address", "5", "--expect", ""});
  EXPECT_EQ(empty.ExitCode, 2);
  EXPECT_TRUE(Has(empty.Err, "--expect needs a model name or signature")) << empty.Err;
  const CliResult scan = Run({"scan", "--expect", "ATmega48"});
  EXPECT_EQ(scan.ExitCode, 2);
  EXPECT_TRUE(Has(scan.Err, "--expect belongs to the commands that take devices")) << scan.Err;
}

// An ELF file names the part it was built for: a node of another part is refused before
// anything is sent to it (exit 15), one of that part is written; --force writes anyway.
TEST_F(CliExpect, AnElfFileGoesOnlyToThePartItWasBuiltFor) {
  // The state file keeps what node 17 was sent, so the later read-back run can see it.
  WriteBus("17=1E950F\n17.State=state17\n");
  // Replaces the device list, so --all means Pump and Uno here and Fan is left out.
  WriteFile(dir / "items.cfg", "Pump=5\r\nUno=17\r\n");
  const std::string elf = TARVELIN_TEST_DATA "/formats/atmega328p.elf";
  const std::string bin = ReadFile(TARVELIN_TEST_DATA "/formats/atmega328p.bin");
  const std::vector<std::uint8_t> program(bin.begin(), bin.end());
  const CliResult result = Run({"write-flash", elf, "--all", "--yes", "--log", "run.jsonl"});
  EXPECT_EQ(result.ExitCode, 15) << result.Err;
  EXPECT_EQ(result.Out,
            "Pump (address 5): write-flash: wrong model (exit 15)\n"
            "Uno (address 17): write-flash, verify-flash: Complete successfully\n");
  EXPECT_TRUE(Has(result.Err,
                  "atmega328p.elf is built for atmega328p, but Pump (address 5) is an ATmega48 "
                  "(signature 1E9205); nothing was written.\n"))
      << result.Err;
  EXPECT_TRUE(Has(ReadFile(dir / "run.jsonl"), "\"outcome\":\"wrong-model\""))
      << ReadFile(dir / "run.jsonl");
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));
  const std::vector<std::uint8_t> uno = ReadBack("read-flash", "Uno", 32768);
  // Only the program's own length is compared; the rest of the 32768 bytes is not checked.
  EXPECT_EQ(std::vector<std::uint8_t>(uno.begin(), uno.begin() + program.size()), program);

  // Pump is still blank from the refusal above, so the contents read back below can only come from
  // this forced write.
  const CliResult forced = Run({"write-flash", elf, "--device", "Pump", "--yes", "--force"});
  EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
  EXPECT_TRUE(Has(forced.Err, "--force writes it all the same")) << forced.Err;
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), Padded(program, PumpFlash));
}

}  // namespace
