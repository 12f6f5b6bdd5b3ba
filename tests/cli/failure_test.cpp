#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "clibustest.h"

namespace {

class CliFailure : public CliBusTest {
 protected:
  // A file that must survive a failing run unchanged.
  void Keep(const std::string& name) { File(name, "precious contents\r\n"); }
  void ExpectKept(const std::string& name) {
    EXPECT_EQ(ReadFile(dir / name), "precious contents\r\n") << name;
  }
};

TEST_F(CliFailure, AMissingSourceFileStopsBeforeTheBusIsUsed) {
  const CliResult result = Run({"write-flash", "missing.hex", "--address", "5", "--yes"});
  EXPECT_EQ(result.ExitCode, 4);
  EXPECT_EQ(result.Err, "Cannot open file missing.hex\n");
  EXPECT_EQ(result.Out, "");
}

// A device or a folder named as the source, or an empty file, says what it is.
TEST_F(CliFailure, ASourceThatIsNoFileOrIsEmptySaysSo) {
  std::filesystem::create_directory(dir / "folder.hex");
  File("empty.hex", "");
  const struct {
    const char* file;
    const char* err;
  } cases[] = {
      {"/dev/zero", "Cannot open file /dev/zero (is not a regular file)\n"},
      {"folder.hex", "Cannot open file folder.hex (is not a regular file)\n"},
      {"empty.hex", "Source file format error.\nLine 1: the file is empty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CliResult result = Run({"write-flash", c.file, "-a", "5", "--yes"});
    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(result.Err, c.err);
  }
}

TEST_F(CliFailure, ASourceFileThatIsNoIntelHexChangesNothingOnTheDevice) {
  File("good.hex", IntelHexText(Pattern(200, 8), true));
  ASSERT_EQ(Run({"write-flash", "good.hex", "--address", "5", "--yes"}).ExitCode, 0);
  File("bad.hex", "this is not a hex file\r\n");
  File("bad.eep", ":10000000ZZ\r\n");

  // Refused once, before the port is opened: not per device, not after a signature query.
  for (const char* command : {"write-flash", "verify-flash", "write-eeprom", "verify-eeprom"}) {
    SCOPED_TRACE(command);
    const bool eeprom = std::string(command).find("eeprom") != std::string::npos;
    const CliResult result =
        Run({command, eeprom ? "bad.eep" : "bad.hex", "-a", "17,5", "--yes", "--trace"});
    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(result.Err, eeprom ? "Source file format error.\nLine 1: not a hexadecimal digit\n"
                                 : "Source file format error.\nLine 1: not an Intel HEX record\n");
    EXPECT_EQ(result.Out, "");
  }
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), Padded(Pattern(200, 8), PumpFlash));
}

TEST_F(CliFailure, AnImageTooBigForTheDeviceIsASourceFileError) {
  File("big.hex", IntelHexText(Pattern(PumpFlash + 1, 9), true));
  const CliResult result = Run({"write-flash", "big.hex", "--device", "Pump", "--yes"});
  EXPECT_EQ(result.ExitCode, 4);
  EXPECT_TRUE(Has(result.Err, "Source file contains data which too big for ATmega48"))
      << result.Err;
}

// The bus knows the device's geometry from a model directory of its own; the program
// looks in AVR_signatures beside itself, which has no file for 1E0000.
TEST_F(CliFailure, ADeviceWithoutAModelFileIsAConfigurationError) {
  std::filesystem::create_directory(dir / "models");
  WriteFile(dir / "models/1E0000.cfg",
            "DEVICE=Unknown\nFLASHEND=0x7FF\nEEPROMEND=0xFF\nPAGESIZE=32\n");
  WriteFile(dir / "bus.cfg", "TimeScale=0.02\nModels=models\n7=1E0000\n");
  Keep("out.hex");
  const CliResult result = Run({"read-flash", "out.hex", "--address", "7"});
  EXPECT_EQ(result.ExitCode, 13);
  const std::string modelPath =
      std::filesystem::path(TARVELIN_CLI).parent_path().string() + "/AVR_signatures/1E0000.cfg";
  EXPECT_TRUE(Has(result.Err, "Cannot open file " + modelPath)) << result.Err;
  EXPECT_EQ(result.Out, "address 7: read-flash: configuration error (exit 13)\n");
  ExpectKept("out.hex");
}

TEST_F(CliFailure, AnAddressNobodyAnswersIsDeviceNotFound) {
  Keep("out.hex");
  File("fw.hex", IntelHexText(Pattern(64, 1), true));
  for (const char* command : {"read-flash", "write-flash", "identify"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command};
    if (std::string(command) != "identify")
      args.push_back(std::string(command) == "read-flash" ? "out.hex" : "fw.hex");
    for (const char* more : {"--address", "33", "--yes"}) args.push_back(more);
    const CliResult result = Run(args);
    EXPECT_EQ(result.ExitCode, 6);
    EXPECT_TRUE(Has(result.Err, "Device not found")) << result.Err;
    EXPECT_EQ(result.Out,
              std::string("address 33: ") + command + ": device not found or lost (exit 6)\n");
  }
  ExpectKept("out.hex");
}

// A device that answers its identification and then falls silent in the middle of a
// read: the watchdog (shortened for the test) ends the read with "Time overflow".
TEST_F(CliFailure, ADeviceThatStopsAnsweringTimesOutAndTheOldFileStays) {
  WriteBus("5.StopAfterFrames=4\n");
  Keep("out.hex");
  const CliResult result =
      RunTimed({.WatchDogMs = 400}, {"read-flash", "out.hex", "--address", "5"});
  EXPECT_EQ(result.ExitCode, 7);
  EXPECT_TRUE(Has(result.Err, "Time overflow")) << result.Err;
  EXPECT_EQ(result.Out, "address 5: read-flash: time-out (exit 7)\n");
  ExpectKept("out.hex");
}

struct FaultCase {
  std::string Fault;  // the device's settings in the bus file
  std::vector<std::string> Arguments;
  int ExitCode;
  std::vector<std::string> Messages;  // on standard error, in this order
};

// Each fault the device can show ends the command with the operations' own texts and the
// exit code of its kind; a read that fails leaves the old file.
TEST_F(CliFailure, EachDeviceFaultHasItsMessagesAndExitCode) {
  File("fw.hex", IntelHexText(Pattern(640, 4), true));
  File("fw.eep", IntelHexText(Pattern(64, 4), false));
  const std::vector<FaultCase> cases{
      {"5.ReplyAddress=6",
       {"read-eeprom", "out.hex"},
       10,
       {"Error of the protocol of connection."}},
      {"5.Unsupported=$FB",
       {"verify-flash", "fw.hex"},
       10,
       {"The required device\n doesn't support this command."}},
      {"5.Overrun=1", {"read-flash", "out.hex"}, 10, {"Error of the protocol of connection."}},
      {"5.FlashWriteErrorAt=416",
       {"write-flash", "fw.hex"},
       12,
       {"Write error in byte: 01A0", "ATmega48 write error."}},
      {"5.EepromWriteErrorAt=3",
       {"write-eeprom", "fw.eep"},
       12,
       {"Write error in byte: 0003", "ATmega48 write error."}},
      {"5.OutOfRangeFromPage=2",
       {"read-flash", "out.hex"},
       9,
       {"Attempt of access out of limits\n of resolved address space.",
        "Try to request addr: 0080"}},
      {"5.BadChecksum=9\n5.BadChecksumPage=1",
       {"read-flash", "out.hex"},
       8,
       {"Page#1 check sum error"}},
      {"5.BadChecksum=1", {"read-eeprom", "out.hex"}, 8, {"EEPROM check sum error"}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.Fault);
    WriteBus(c.Fault + "\n");
    Keep("out.hex");
    std::vector<std::string> args = c.Arguments;
    for (const char* more : {"--address", "5", "--yes"}) args.push_back(more);
    const CliResult result = Run(args);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
    std::size_t at = 0;
    for (const std::string& message : c.Messages) {
      at = result.Err.find(message, at);
      EXPECT_NE(at, std::string::npos) << message << "\n" << result.Err;
    }
    ExpectKept("out.hex");
  }
}

// Silent after its identification: the operation's own signature check finds it gone.
TEST_F(CliFailure, ADeviceLostBeforeTheFirstCommandIsDeviceLost) {
  WriteBus("5.StopAfterFrames=1\n");
  File("fw.hex", IntelHexText(Pattern(64, 1), true));
  const CliResult result = Run({"write-flash", "fw.hex", "--address", "5", "--yes"});
  EXPECT_EQ(result.ExitCode, 6);
  EXPECT_TRUE(Has(result.Err, "Device lost: address 5 no longer answers with signature 1E9205"))
      << result.Err;
}

// The question of a write could only be answered No: the run stops before the port is
// opened, so not even a signature query goes out (a port that does not exist is never
// noticed).
TEST_F(CliFailure, WithoutYesAndWithoutATerminalNothingIsSent) {
  File("fw.hex", IntelHexText(Pattern(128, 2), true));
  const CliResult result = Run({"write-flash", "fw.hex", "--address", "5"});
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Err,
            "write-flash asks before it writes, and there is no terminal to ask on: nothing was "
            "sent; pass --yes to answer Yes.\n");
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));

  const CliResult noPort =
      Run({"write-eeprom", "fw.hex", "-a", "5", "--port", "/dev/tarvelin-none"});
  EXPECT_EQ(noPort.ExitCode, 3) << noPort.Err;
  EXPECT_FALSE(Has(noPort.Err, "Port")) << noPort.Err;
}

// The FILE is refused before the device is read.
TEST_F(CliFailure, AReadThatCannotBeSavedSaysSoAndLeavesNoFile) {
  const CliResult result = Run({"read-eeprom", "no-such-dir/out.eep", "--address", "9"});
  EXPECT_EQ(result.ExitCode, 5);
  EXPECT_TRUE(Has(result.Err,
                  "Cannot save to no-such-dir/out.eep: No such file or directory; nothing was "
                  "read."))
      << result.Err;
  EXPECT_FALSE(FileExists(dir / "no-such-dir"));
}

// The directory takes no new file, so the save cannot even begin and the read does not
// start; the old file stays.
// Run as root, the program runs as a user who may not write there.
TEST_F(CliFailure, ASaveOverAnUnwritableFileKeepsIt) {
  WriteFile(dir / "bus.cfg", "TimeScale=0.02\n9=1E9307\n");  // no state to save
  Keep("out.eep");
  const std::vector<std::string> args{"read-eeprom", "out.eep", "--address", "9"};
  CliResult result;
  if (geteuid() == 0) {
    chmod(dir.Path().c_str(), 0755);
    result = RunCliAs(65534, 65534, dir.Path(), args);
    if (!result.NotRun.empty()) GTEST_SKIP() << result.NotRun;
  } else {
    chmod(dir.Path().c_str(), 0555);
    result = Run(args);
    chmod(dir.Path().c_str(), 0700);
  }
  EXPECT_EQ(result.ExitCode, 5) << result.Err;
  EXPECT_TRUE(Has(result.Err, "Cannot save to out.eep: Permission denied; nothing was read."))
      << result.Err;
  ExpectKept("out.eep");
}

// Each device in turn; a failure on one does not stop the others, the exit code is the
// worst of them; --stop-on-error stops at the first failure.
TEST_F(CliFailure, SeveralDevicesGoOnAfterAFailureUnlessToldToStop) {
  const CliResult all = Run({"identify", "--address", "5,33", "--device", "Fan"});
  EXPECT_EQ(all.ExitCode, 6);
  EXPECT_EQ(all.Out,
            "address 5: 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n"
            "address 33: identify: device not found or lost (exit 6)\n"
            "Fan (address 9): 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n");

  const CliResult stopped =
      Run({"identify", "-a", "5", "-a", "33", "-d", "Fan", "--stop-on-error"});
  EXPECT_EQ(stopped.ExitCode, 6);
  EXPECT_EQ(Count(stopped.Out, "\n"), 2) << stopped.Out;

  // A verify mismatch (11) outranks a device not found (6).
  File("fw.hex", IntelHexText(Pattern(64, 3), true));
  const CliResult worst = Run({"verify-flash", "fw.hex", "--address", "33,5"});
  EXPECT_EQ(worst.ExitCode, 11);
}

// Ctrl-C cancels the waiting exchange as the Cancel button does, nothing more is sent,
// and the devices after it are left alone.
TEST_F(CliFailure, CtrlCCancelsTheRunningReadAndStops) {
  // 30 ms before each answer (line time, under the bus's time scale): the read of 128
  // pages would take seconds, so the signal surely comes while it runs.
  WriteBus("9.ReplyDelayMs=1500\n");
  Keep("out-9.hex");
  const CliResult result = RunCliInterrupted(
      dir.Path(), {"read-flash", "out-{address}.hex", "--address", "9,5"}, " 1/128 ");
  EXPECT_EQ(result.ExitCode, 130) << result.Err;
  EXPECT_TRUE(Has(result.Err, "Cancelled...")) << result.Err;
  EXPECT_EQ(result.Out, "address 9: read-flash: interrupted (exit 130)\n");
  ExpectKept("out-9.hex");
  EXPECT_FALSE(FileExists(dir / "out-5.hex"));
}

// Ctrl-C while a device that answers is being identified: the identification succeeds,
// and then no operation starts, on that device or any other. A full-size prefix at 9600
// baud on a bus at real speed keeps every signature query on the line for about 4.7 s,
// so the signal surely lands inside the first identification.
TEST_F(CliFailure, CtrlCDuringAnIdentificationStartsNoOperation) {
  WriteFile(dir / "bus.cfg", "TimeScale=1\n5=1E9205\n5.State=state5\n9=1E9307\n9.State=state9\n");
  std::string prefix;
  for (int i = 0; i < 4098; ++i) prefix += "0\r\n";
  WriteFile(dir / "prefix.cfg", prefix);
  File("fw.hex", IntelHexText(Pattern(256, 5), true));
  const CliResult result = RunCliInterrupted(
      dir.Path(), {"write-flash", "fw.hex", "--address", "9,5", "--yes", "--baud", "9600"},
      "address 9: write-flash");
  EXPECT_EQ(result.ExitCode, 130) << result.Err;
  // Interrupted after a successful identification, not "device not found" (exit 6) ...
  EXPECT_EQ(result.Out, "address 9: write-flash: interrupted (exit 130)\n") << result.Err;
  // ... and no operation was started and cancelled.
  EXPECT_FALSE(Has(result.Err, "Cancelled...")) << "an operation was started: " << result.Err;
  EXPECT_FALSE(Has(result.Err, "address 5")) << result.Err;

  // Neither device took a write.
  std::filesystem::remove(dir / "prefix.cfg");
  WriteBus("");
  EXPECT_EQ(ReadBack("read-flash", "Fan", FanFlash), std::vector<std::uint8_t>(FanFlash, 0xFF));
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));
}

TEST_F(CliFailure, AReadOfSeveralDevicesNeedsAFileForEach) {
  const CliResult result = Run({"read-flash", "out.hex", "--all"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(Has(result.Err, "needs {address} or {name}")) << result.Err;
  EXPECT_FALSE(FileExists(dir / "out.hex"));
  const CliResult json = Run({"read-flash", "out.hex", "--all", "--json"});
  EXPECT_EQ(json.ExitCode, 2);
  EXPECT_TRUE(Has(json.Out,
                  "\"error\": \"With several devices the FILE of read-flash needs {address} or "
                  "{name}, so that each device gets its own file.\""))
      << json.Out;

  // A device named 9 lives at address 5: with {name} its file would be the one of the
  // device at address 9, and one read would replace the other's file.
  WriteFile(dir / "items.cfg", "Pump=5\r\n9=5\r\n");
  Keep("out-9.hex");
  const CliResult shared = Run({"read-flash", "out-{name}.hex", "--device", "9", "--address", "9"});
  EXPECT_EQ(shared.ExitCode, 2);
  EXPECT_TRUE(Has(shared.Err, "Two devices would be saved to the same file out-9.hex"))
      << shared.Err;
  const CliResult sharedJson =
      Run({"read-flash", "out-{name}.hex", "--device", "9", "--address", "9", "--json"});
  EXPECT_EQ(sharedJson.ExitCode, 2);
  EXPECT_TRUE(Has(sharedJson.Out,
                  "\"error\": \"Two devices would be saved to the same file out-9.hex; use "
                  "{address} in the FILE.\""))
      << sharedJson.Out;
  ExpectKept("out-9.hex");
  // The same device twice is one device: its file is simply written again.
  EXPECT_EQ(Run({"read-eeprom", "out-{name}.eep", "--device", "Pump", "--device", "pump"}).ExitCode,
            0);
}

}  // namespace
