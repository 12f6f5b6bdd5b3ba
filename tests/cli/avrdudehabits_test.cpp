#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clibustest.h"

namespace {

// avrdude's -p names the part: given one, our -p (the port) says what was meant instead
// of failing to open a port of that name.
TEST(CliAvrdudeHabits, APartNameGivenAsThePortPointsToExpect) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Message;
  };
  const std::vector<Case> cases{
      {{"-p", "m328p", "identify", "-a", "5"},
       "-p is the port (--port); m328p names a part: did you mean --expect ATmega328P?"},
      {{"--port=atmega2560", "identify", "-a", "5"},
       "-p is the port (--port); atmega2560 names a part: did you mean --expect ATmega2560?"},
      {{"-pm16", "write-flash", "main.hex", "-a", "5"},
       "-p is the port (--port); m16 names a part: did you mean --expect ATmega16?"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1]);
    const CliResult result = RunCli(dir.Path(), c.Arguments);
    EXPECT_EQ(result.ExitCode, 2) << result.Err;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find("error."), std::string::npos) << result.Err;
  }
  // A port is still a port, even one named like a part when it is there.
  dir.Write("m8", "");
  const CliResult file = RunCli(dir.Path(), {"-p", "m8", "-b", "9600", "identify", "-a", "5"});
  EXPECT_EQ(file.ExitCode, 14) << file.Err;
  const CliResult missing =
      RunCli(dir.Path(), {"-p", "/dev/tarvelin-no-port", "-b", "9600", "identify", "-a", "5"});
  EXPECT_EQ(missing.ExitCode, 14) << missing.Err;
}

}  // namespace

namespace {

using CliHabits = CliBusTest;

// -q once keeps errors and results; twice, a run that succeeds prints nothing at all,
// and one that fails still says why.
TEST_F(CliHabits, QuietTwiceIsSilentOnSuccessOnly) {
  const CliResult ok = Run({"identify", "-a", "5", "-q", "-q"});
  EXPECT_EQ(ok.ExitCode, 0) << ok.Err;
  EXPECT_EQ(ok.Out, "");
  EXPECT_EQ(ok.Err, "");
  const CliResult once = Run({"identify", "-a", "5", "-q"});
  EXPECT_NE(once.Out.find("ATmega48"), std::string::npos) << once.Out;
  const CliResult failed = Run({"identify", "-a", "7", "-qq"});
  EXPECT_EQ(failed.ExitCode, 6);
  EXPECT_NE(failed.Out.find("address 7"), std::string::npos) << failed.Out;
  EXPECT_FALSE(failed.Err.empty());
}

// -v twice adds the trace's lines: every send and every chunk received.
TEST_F(CliHabits, VerboseTwiceAddsTheTrace) {
  const CliResult once = Run({"identify", "-a", "5", "-v"});
  EXPECT_EQ(once.Err.find("trace "), std::string::npos) << once.Err;
  const CliResult twice = Run({"identify", "-a", "5", "-vv"});
  EXPECT_EQ(twice.ExitCode, 0) << twice.Err;
  EXPECT_NE(twice.Err.find("trace "), std::string::npos) << twice.Err;
  EXPECT_NE(twice.Err.find(" tx 1:05"), std::string::npos) << twice.Err;
  EXPECT_NE(twice.Err.find("port "), std::string::npos) << twice.Err;  // -v's own lines stay
}

// A dry run goes as far as the identification and the model check, and writes nothing;
// it asks no question, since nothing will be written.
TEST_F(CliHabits, DryRunIdentifiesAndChecksTheModelButWritesNothing) {
  const std::string firmware = File("main.hex", ":0400000001020304F2\n:00000001FF\n");
  const std::vector<std::uint8_t> before = ReadBack("read-flash", "Pump", PumpFlash);
  for (const char* dryRun : {"-n", "--dry-run"}) {
    SCOPED_TRACE(dryRun);
    const CliResult result = Run({"write-flash", firmware, "--device", "Pump", dryRun});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out,
              "Pump (address 5): dry run of write-flash: 1E9205 ATmega48, flash 4096 bytes, "
              "EEPROM 256 bytes, page 64 bytes; nothing was written\n");
  }
  const CliResult wrongModel =
      Run({"write-flash", firmware, "--device", "Pump", "-n", "--expect", "ATmega8"});
  EXPECT_EQ(wrongModel.ExitCode, 15) << wrongModel.Err;
  const CliResult badFile = Run({"write-flash", File("bad.hex", ":04000000FF\n"), "-a", "5", "-n"});
  EXPECT_EQ(badFile.ExitCode, 4) << badFile.Err;
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), before);
}

}  // namespace
