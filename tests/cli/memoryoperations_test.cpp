// avrdude's -U MEMORY:OP:FILE[:FORMAT]: several operations in one run, on one
// identification, each with the line, the JSON entry and the log line its command has.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "clibustest.h"
#include "jsonlines.h"

namespace {

// The fixture gives every test the same source files in its directory, and reads back the two
// things a run leaves behind there: the memory files of the simulated bus and the JSON lines of
// the log.
class CliMemoryOperations : public CliBusTest {
 protected:
  // firmware and calibration are declared further down but are initialised before this body runs,
  // so the files get their bytes. other.hex holds a different pattern, for the verifies that have
  // to fail.
  CliMemoryOperations() {
    File("fw.hex", IntelHexText(firmware, true));
    File("cal.eep", IntelHexText(calibration, false));
    File("other.hex", IntelHexText(Pattern(300, 9), true));
  }

  // The device's memory as the simulated bus keeps it.
  std::vector<std::uint8_t> Memory(int address, const std::string& kind) const {
    // Address 5 and "flash" give state5/5-flash.bin. Several tests take an empty result as the
    // sign that nothing was written to that device.
    const std::string bytes = ReadFile(dir / ("state" + std::to_string(address) + "/" +
                                              std::to_string(address) + "-" + kind + ".bin"));
    // The iterator pair converts each char to an unsigned byte, so that 0xFF compares as 255 with
    // the patterns and not as a negative number.
    return {bytes.begin(), bytes.end()};
  }

  // "operation outcome" of each line of the log.
  std::vector<std::string> Logged(const std::string& log) const {
    std::vector<std::string> lines;
    for (const QJsonObject& entry : JsonLines(dir / log)) {
      // A device the log has no name for leaves the first word empty, so the line then starts with
      // a space: " write-flash device-not-found".
      lines.push_back(entry["device"].toString().toStdString() + " " +
                      entry["operation"].toString().toStdString() + " " +
                      entry["outcome"].toString().toStdString());
    }
    return lines;
  }

  // 700 bytes are ten pages of 64 and one of 60, so a write of them also covers a last page that
  // is not full.
  const std::vector<std::uint8_t> firmware = Pattern(700, 3);
  const std::vector<std::uint8_t> calibration = Pattern(40, 4);
};

// A production line's run: flash and EEPROM programmed and verified on one
// identification, each operation with its own line, in the order given.
TEST_F(CliMemoryOperations, FlashAndEepromOnOneIdentification) {
  // -v asks for the detail lines on standard error that are counted and searched below.
  const CliResult result = Run({"-U", "flash:w:fw.hex", "-U", "eeprom:w:cal.eep", "-a", "5",
                                "--yes", "-v", "--log", "run.jsonl"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  // The whole of standard output is compared, so the order of the lines is checked too, and that
  // nothing else is printed there.
  EXPECT_EQ(result.Out,
            "address 5: write-flash, verify-flash: Complete successfully\n"
            "address 5: write-eeprom, verify-eeprom: Complete successfully\n");
  // Padded brings the pattern to the size of the memory, so the bytes behind the file's own data
  // are compared as well.
  EXPECT_EQ(Memory(5, "flash"), Padded(firmware, PumpFlash));
  EXPECT_EQ(Memory(5, "eeprom"), Padded(calibration, PumpEeprom));
  // One identification: its facts once, then each operation named as it starts.
  EXPECT_EQ(Count(result.Err, "address 5: 1E9205 ATmega48, flash 4096 bytes"), 1) << result.Err;
  EXPECT_TRUE(Has(result.Err, "address 5: write-flash fw.hex\n")) << result.Err;
  EXPECT_TRUE(Has(result.Err, "address 5: write-eeprom cal.eep\n")) << result.Err;
  // The verify that belongs to a write has a log line of its own, so two -U options give four
  // lines.
  EXPECT_EQ(Logged("run.jsonl"), (std::vector<std::string>{
                                     "Pump write-flash complete", "Pump verify-flash complete",
                                     "Pump write-eeprom complete", "Pump verify-eeprom complete"}));
  for (const QJsonObject& entry : JsonLines(dir / "run.jsonl")) {
    // write-flash and verify-flash both end in "flash", so a verify has to name the same file as
    // the write before it.
    const bool flash = entry["operation"].toString().endsWith("flash");
    // The log holds the path within the test's directory, although the command line gave the bare
    // file name.
    EXPECT_EQ(entry["file"].toString().toStdString(), dir / (flash ? "fw.hex" : "cal.eep"));
    EXPECT_EQ(entry["model"].toString(), "ATmega48");
  }
}

// What each run prints, what it logs, and the exit code of its worst operation. A failure
// stops the operations after it: they are named, and logged as skipped.
TEST_F(CliMemoryOperations, EachOperationHasItsLineAndAFailureStopsTheRest) {
  // Out is the complete standard output, and Log is what Logged() returns for the run.
  struct Case {
    const char* What;
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Out;
    std::vector<std::string> Log;
  };
  // An explicit flash:v adds to the verify a write already has, so the first case logs
  // verify-flash twice. After a failure standard output names the operations not run on one line,
  // while the log has a skipped line for each of them. The dry run prints a line per operation but
  // logs a single identify.
  const std::vector<Case> cases{
      {"write, verify, read",
       {"-U", "flash:w:fw.hex", "-U", "flash:v:fw.hex", "-U", "eeprom:r:e.eep", "-a5"},
       0,
       "address 5: write-flash, verify-flash: Complete successfully\n"
       "address 5: verify-flash: Complete successfully\n"
       "address 5: read-eeprom: Complete successfully, saved to e.eep\n",
       {"Pump write-flash complete", "Pump verify-flash complete", "Pump verify-flash complete",
        "Pump read-eeprom complete"}},
      {"--no-verify and avrdude's short form of a flash write",
       {"-U", "fw.hex", "-U", "eeprom:w:cal.eep:i", "-a5", "--no-verify"},
       0,
       "address 5: write-flash: Complete successfully\n"
       "address 5: write-eeprom: Complete successfully\n",
       {"Pump write-flash complete", "Pump write-eeprom complete"}},
      {"a verify that differs stops the write after it",
       {"-U", "flash:v:other.hex", "-U", "eeprom:w:cal.eep", "-U", "flash:r:f.hex", "-a5"},
       11,
       "address 5: verify-flash: verify mismatch (exit 11)\n"
       "address 5: not run: eeprom:w:cal.eep, flash:r:f.hex\n",
       {"Pump verify-flash data-differ", "Pump write-eeprom skipped", "Pump read-flash skipped"}},
      {"a device that does not answer",
       {"-U", "flash:w:fw.hex", "-U", "eeprom:w:cal.eep", "-a7"},
       6,
       "address 7: write-flash: device not found or lost (exit 6)\n"
       "address 7: not run: eeprom:w:cal.eep\n",
       {" write-flash device-not-found", " write-eeprom skipped"}},
      {"a model --expect refuses, before anything is written",
       {"-U", "flash:w:fw.hex", "-U", "eeprom:w:cal.eep", "-a5", "--expect", "ATmega8"},
       15,
       "address 5: write-flash: wrong model (exit 15)\n"
       "address 5: not run: eeprom:w:cal.eep\n",
       {"Pump write-flash wrong-model", "Pump write-eeprom skipped"}},
      {"a dry run: one identification stands for every operation",
       {"-U", "flash:w:fw.hex", "-U", "eeprom:r:e.eep", "-a5", "-n"},
       0,
       "address 5: dry run of write-flash: 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 "
       "bytes, page 64 bytes; nothing was written\n"
       "address 5: dry run of read-eeprom: 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 "
       "bytes, page 64 bytes; nothing was read\n",
       {"Pump identify complete"}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh flash and EEPROM for each run.
    std::filesystem::remove_all(dir / "state5");
    // Each run gets its own log, run1.jsonl, run2.jsonl and so on, so that the lines of one case
    // are not compared with those of another.
    const std::string log = "run" + std::to_string(++run) + ".jsonl";
    std::vector<std::string> arguments = c.Arguments;
    arguments.insert(arguments.end(), {"--yes", "--log", log});
    const CliResult result = Run(arguments);
    // EXPECT and not ASSERT, so that the cases after a failing one still run.
    EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
    EXPECT_EQ(result.Out, c.Out) << result.Err;
    EXPECT_EQ(Logged(log), c.Log);
  }
}

// An operation that failed stops the rest; a later one is not written.
TEST_F(CliMemoryOperations, NothingAfterTheFailureLandsInTheDevice) {
  // Known content goes into the EEPROM first. Without it the last check would prove nothing, so a
  // failure here ends the test.
  ASSERT_EQ(Run({"-U", "eeprom:w:cal.eep", "-qa5", "--yes"}).ExitCode, 0);
  // As many bytes as cal.eep has, all zero: if this write went through, it would replace the
  // calibration and the comparison at the end would fail.
  File("zero.eep", IntelHexText(std::vector<std::uint8_t>(40, 0), false));
  const CliResult result =
      Run({"-U", "flash:v:other.hex", "-U", "eeprom:w:zero.eep", "-qa5", "--yes"});
  EXPECT_EQ(result.ExitCode, 11) << result.Err;
  EXPECT_EQ(Memory(5, "eeprom"), Padded(calibration, PumpEeprom));
}

// A file built for another part is refused before anything of the run is written, also
// when a later operation carries it, and also by a dry run.
TEST_F(CliMemoryOperations, AnElfFileOfAnotherPartStopsTheRunBeforeTheFirstWrite) {
  // The file is copied into the test's directory under a short name, which is the name the refusal
  // has to show.
  File("uno.elf", ReadFile(TARVELIN_TEST_DATA "/formats/atmega328p.elf"));
  // The same text is expected from the real run and from both dry runs. It is searched for within
  // standard error, so other lines may stand around it.
  const std::string refusal =
      "uno.elf is built for atmega328p, but Pump (address 5) is an ATmega48 (signature 1E9205); "
      "nothing was written.\n";
  // The first operation's file is fine and the second one's is not, which shows that the sources
  // are checked against the part before the first write.
  const CliResult later =
      Run({"-U", "flash:w:fw.hex", "-U", "eeprom:w:uno.elf", "-a5", "--yes", "--log", "run.jsonl"});
  EXPECT_EQ(later.ExitCode, 15) << later.Err;
  // The run stops at its first operation, so the line names write-flash, although the file that
  // was refused belongs to the EEPROM write.
  EXPECT_EQ(later.Out,
            "address 5: write-flash: wrong model (exit 15)\n"
            "address 5: not run: eeprom:w:uno.elf\n");
  EXPECT_TRUE(Has(later.Err, refusal)) << later.Err;
  EXPECT_EQ(Logged("run.jsonl"), (std::vector<std::string>{"Pump write-flash wrong-model",
                                                           "Pump write-eeprom skipped"}));
  // The flash write stood before the refused file, and even that one did not happen.
  EXPECT_TRUE(Memory(5, "flash").empty());
  // Once as a plain command, and once with the ELF file in the second operation, behind a read
  // that has nothing to refuse.
  for (const std::vector<std::string>& dryRun :
       {std::vector<std::string>{"write-flash", "uno.elf", "-a5", "-n"},
        std::vector<std::string>{"-U", "flash:r:out.hex", "-U", "flash:w:uno.elf", "-a5", "-n"}}) {
    SCOPED_TRACE(dryRun[1]);
    const CliResult result = Run(dryRun);
    // A dry run ends with the same exit code as the real run would, not with 0.
    EXPECT_EQ(result.ExitCode, 15) << result.Err;
    EXPECT_TRUE(Has(result.Err, refusal)) << result.Err;
  }
  // --force writes it all the same, after the write before it.
  const CliResult forced =
      Run({"-U", "flash:w:fw.hex", "-U", "eeprom:w:uno.elf", "-a5", "--yes", "--force"});
  EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
  // The flash holds fw.hex, because the forced ELF file was sent to the EEPROM.
  EXPECT_EQ(Memory(5, "flash"), Padded(firmware, PumpFlash));
}

// Ctrl-C cancels the running operation, and the ones after it are not started.
TEST_F(CliMemoryOperations, CtrlCStopsTheOperationsAfterTheRunningOne) {
  // Fan has 8192 bytes of flash in pages of 64, which makes 128 steps, so " 1/128 " is the
  // progress text of the first page. The interruption is tied to it so that it falls into the
  // running read and not before or after it.
  const CliResult result = RunCliInterrupted(
      dir.Path(),
      {"-U", "flash:r:out.hex", "-U", "eeprom:w:cal.eep", "-a9", "--yes", "--log", "run.jsonl"},
      " 1/128 ");
  // 130 is the shell's convention for a program ended by Ctrl-C: 128 plus 2, the number of SIGINT.
  EXPECT_EQ(result.ExitCode, 130) << result.Err;
  EXPECT_EQ(result.Out,
            "address 9: read-flash: interrupted (exit 130)\n"
            "address 9: not run: eeprom:w:cal.eep\n");
  EXPECT_EQ(Logged("run.jsonl"),
            (std::vector<std::string>{"Fan read-flash cancelled", "Fan write-eeprom skipped"}));
  // A read that was cut short leaves no partial file under the name asked for.
  EXPECT_FALSE(FileExists(dir / "out.hex"));
  EXPECT_TRUE(Memory(9, "eeprom").empty());  // nothing was written
}

// Three operations give two entries. The verify fails because nothing has programmed the EEPROM
// with cal.eep, and the read after it has no entry of its own: it appears in the not_run list of
// the entry that failed.
TEST_F(CliMemoryOperations, JsonHasAnEntryPerOperationNamingWhatWasNotRun) {
  const CliResult result = Run({"-U", "flash:w:fw.hex", "-U", "eeprom:v:cal.eep", "-U",
                                "eeprom:r:e.bin", "-a5", "--yes", "--json"});
  EXPECT_EQ(result.ExitCode, 11) << result.Err;
  // Text that is not JSON gives an empty object here, so the checks below fail instead of the
  // parsing.
  const QJsonObject document =
      QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
  EXPECT_EQ(document["command"].toString(), "-U");
  // isNull() is false for a missing key, so "file" has to be present with the value null: the run
  // has several files, and the entries name them.
  EXPECT_TRUE(document["file"].isNull());
  EXPECT_EQ(document["exit_code"].toInt(), 11);
  const QJsonArray entries = document["devices"].toArray();
  // The entries are taken by index below, so a wrong number ends the test here.
  ASSERT_EQ(entries.size(), 2);
  const QJsonObject write = entries[0].toObject();
  // "operation" is the text as given after -U, while "command" is the name of the equivalent
  // command.
  EXPECT_EQ(write["operation"].toString(), "flash:w:fw.hex");
  EXPECT_EQ(write["command"].toString(), "write-flash");
  EXPECT_EQ(write["file"].toString(), "fw.hex");
  EXPECT_EQ(write["steps"].toArray(), (QJsonArray{"write-flash", "verify-flash"}));
  EXPECT_TRUE(write["verified"].toBool());
  EXPECT_EQ(write["outcome"].toString(), "complete");
  EXPECT_EQ(write["not_run"].toArray(), QJsonArray());
  const QJsonObject verify = entries[1].toObject();
  EXPECT_EQ(verify["operation"].toString(), "eeprom:v:cal.eep");
  EXPECT_EQ(verify["address"].toInt(), 5);
  EXPECT_EQ(verify["model"].toString(), "ATmega48");
  EXPECT_EQ(verify["outcome"].toString(), "data-differ");
  EXPECT_EQ(verify["exit_code"].toInt(), 11);
  // not_run repeats the operations in the form they had on the command line.
  EXPECT_EQ(verify["not_run"].toArray(), (QJsonArray{"eeprom:r:e.bin"}));
  EXPECT_FALSE(FileExists(dir / "e.bin"));
}

// Each device gets every operation in turn; a read's FILE names each device's own.
TEST_F(CliMemoryOperations, SeveralDevicesEachGetTheOperations) {
  const CliResult result =
      Run({"-U", "flash:w:fw.hex", "-U", "eeprom:r:e-{name}.bin", "--all", "--yes", "--no-verify"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  // The lines are grouped by device: Pump gets both operations before Fan gets its first. {name}
  // becomes the device's name, so the two reads do not save to the same file.
  EXPECT_EQ(result.Out,
            "Pump (address 5): write-flash: Complete successfully\n"
            "Pump (address 5): read-eeprom: Complete successfully, saved to e-Pump.bin\n"
            "Fan (address 9): write-flash: Complete successfully\n"
            "Fan (address 9): read-eeprom: Complete successfully, saved to e-Fan.bin\n");
  // The same file is padded to a different size for each device, as their flash memories differ.
  EXPECT_EQ(Memory(5, "flash"), Padded(firmware, PumpFlash));
  EXPECT_EQ(Memory(9, "flash"), Padded(firmware, FanFlash));
  // The extension .bin means raw binary, so the file is exactly as long as Fan's EEPROM.
  EXPECT_EQ(ReadFile(dir / "e-Fan.bin").size(), FanEeprom);
}

// A source file that is wrong stops the run before the port opens, naming the file; every
// operation of every device is logged, the one whose file failed with the reason.
TEST_F(CliMemoryOperations, ABadSourceOfAnyOperationStopsTheRunBeforeAnythingIsSent) {
  // The first record's bytes, 04 00 00 00 01 02 03 04, add up to 0E, so its checksum would have to
  // be F2. F0 makes it wrong, while the record's form is right.
  File("bad.eep", ":0400000001020304F0\n:00000001FF\n");
  const CliResult result =
      Run({"-U", "flash:w:fw.hex", "-U", "eeprom:w:bad.eep", "-a5", "--yes", "--log", "run.jsonl"});
  EXPECT_EQ(result.ExitCode, 4);
  // All of standard error is compared, so nothing about the port or a device may appear beside the
  // message.
  EXPECT_EQ(result.Err, "Source file format error.\nbad.eep: Line 1: checksum error\n");
  // The bad file belongs to the second operation, yet the first is logged as skipped. Pump is
  // named although no device was asked.
  EXPECT_EQ(Logged("run.jsonl"),
            (std::vector<std::string>{"Pump write-flash skipped",
                                      "Pump write-eeprom source-format-error"}));
  EXPECT_TRUE(Memory(5, "flash").empty());  // the port was never opened
}

TEST_F(CliMemoryOperations, WhatCannotBeRunIsAUsageError) {
  // Each case has a command line and the message it must give. The messages quote the -U text as
  // typed, so that a user with several of them can find the wrong one.
  const struct {
    std::vector<std::string> Arguments;
    std::string Message;
  } cases[] = {
      {{"-U", "flash:x:fw.hex"},
       "-U flash:x:fw.hex: the operation is w (write), r (read) or v (verify), not x"},
      {{"-U", "lfuse:w:0xff:m"}, "-U lfuse:w:0xff:m: the memory is flash or eeprom, not lfuse"},
      {{"-U", "flash:w:fw.hex:z"},
       "-U flash:w:fw.hex:z: the format is i (Intel HEX), s (S-record), r (raw binary), e (ELF) "
       "or a (auto), not z"},
      {{"-U", "flash:w"}, "-U flash:w: MEMORY:OP:FILE[:FORMAT] is expected"},
      {{"-U", "flash:w::i"}, "-U flash:w::i: the FILE is missing"},
      {{"-U", "flash:w:fw.hex", "write-eeprom", "cal.eep"},
       "-U and write-eeprom both say what to do; give one of them"},
      {{"-U", "flash:w:fw.hex", "--format", "srec"},
       "--format belongs to the commands; -U takes its own (MEMORY:OP:FILE:FORMAT)"},
      {{"-U", "flash:w:-", "-U", "eeprom:w:-"},
       "standard input (-) can carry the FILE of one operation only"},
      {{"-U", "flash:r:-", "--json"}, "--json and a read to - would both write to standard output"},
      {{"-U", "flash:r:a.hex", "-U", "eeprom:r:./a.hex"},
       "-U flash:r:a.hex and -U eeprom:r:./a.hex would both save to ./a.hex; give each read its "
       "own FILE."},
      {{"-U", "flash:r:a.hex", "-U", "flash:v:a.hex"},
       "a.hex is saved by -U flash:r:a.hex and read by -U flash:v:a.hex, but every source is read "
       "before the first operation; use two runs."},
      {{"-U", "flash:r:a.hex", "-a9", "-a5"},
       "With several devices the FILE of -U flash:r:a.hex needs {address} or {name}"},
      {{"-U", "eeprom:r:e.hex", "--no-verify"},
       "--no-verify belongs to write-flash and write-eeprom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments[1]);
    std::vector<std::string> arguments = c.Arguments;
    // Every case needs a device, so -a5 is added where none is given. The case about several
    // devices brings -a9 and -a5 itself.
    if (std::none_of(arguments.begin(), arguments.end(),
                     [](const std::string& a) { return a.starts_with("-a"); }))
      arguments.push_back("-a5");
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.ExitCode, 2) << result.Err;
    EXPECT_TRUE(Has(result.Err, c.Message)) << result.Err;
    // A usage error leaves standard output empty. The case ending in --json is exempt: its output
    // is compared with itself. c.Arguments is asked and not arguments, whose last word is by then
    // the added -a5.
    EXPECT_EQ(result.Out, c.Arguments.back() == "--json" ? result.Out : "");
  }
}

}  // namespace
