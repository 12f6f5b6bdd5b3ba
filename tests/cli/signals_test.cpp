#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "clibustest.h"

namespace {

class CliSignals : public CliBusTest {
 protected:
  struct Run {
    int ExitCode = -1;  // -1: ended by a signal
    std::string Out;    // the stream that was not the closed pipe
    std::string Err;
  };

  // Runs the program with one of standard output and standard error on a pipe that
  // nobody reads (as after "| head" has gone); the other goes to a file.
  Run WithClosedPipeOn(int closedFd, const std::vector<std::string>& arguments) {
    const std::string outPath = dir / ".signals-stdout";
    const std::string errPath = dir / ".signals-stderr";
    const int code = RunCliRedirected(dir.Path(), arguments, [&] {
      int fds[2];
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (pipe(fds) != 0 || out < 0 || err < 0) return false;
      close(fds[0]);  // no reader, ever: every write to the pipe fails
      dup2(closedFd == STDOUT_FILENO ? fds[1] : out, STDOUT_FILENO);
      dup2(closedFd == STDERR_FILENO ? fds[1] : err, STDERR_FILENO);
      signal(SIGPIPE, SIG_DFL);  // as a shell starts it
      return true;
    });
    return {code, ReadFile(outPath), ReadFile(errPath)};
  }
};

// "tarvelin-cli write-flash ... 2>&1 | head" used to die of SIGPIPE after a few pages:
// the write must go on to its end, and the summary still reaches standard output.
TEST_F(CliSignals, AGoneReaderOfTheMessagesDoesNotStopAWrite) {
  const std::vector<std::uint8_t> bytes = Pattern(PumpFlash, 6);
  File("fw.hex", IntelHexText(bytes, true));
  const Run run = WithClosedPipeOn(STDERR_FILENO, {"write-flash", "fw.hex", "-ya5", "--verify"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "address 5: write-flash, verify-flash: Complete successfully\n");
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), bytes);
}

// A summary that cannot be written is a failed run (exit 1), but the write itself has
// been done whole.
TEST_F(CliSignals, AGoneReaderOfTheResultsStillGetsTheWriteDoneAndExitsWithOne) {
  const std::vector<std::uint8_t> bytes = Pattern(PumpFlash, 8);
  File("fw.hex", IntelHexText(bytes, true));
  const Run run = WithClosedPipeOn(STDOUT_FILENO, {"write-flash", "fw.hex", "-ya5"});
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_TRUE(Has(run.Err, "Complete successfully")) << run.Err;
  EXPECT_TRUE(Has(run.Err, "tarvelin-cli: cannot write to standard output: Broken pipe"))
      << run.Err;
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), bytes);
}

// A dropped ssh session (SIGHUP) stops the run as Ctrl-C and SIGTERM do: the waiting
// exchange is cancelled, no file is written, and the summary says so.
TEST_F(CliSignals, AHangUpCancelsTheRunningReadLikeCtrlC) {
  WriteBus("9.ReplyDelayMs=1500\n");
  const CliResult result = RunCliInterrupted(
      dir.Path(), {"read-flash", "out-{address}.hex", "--address", "9,5"}, " 1/128 ", SIGHUP);
  EXPECT_EQ(result.ExitCode, 129) << result.Err;
  EXPECT_TRUE(Has(result.Err, "Cancelled...")) << result.Err;
  EXPECT_EQ(result.Out, "address 9: read-flash: hung up (exit 129)\n");
  EXPECT_FALSE(FileExists(dir / "out-9.hex"));
  EXPECT_FALSE(FileExists(dir / "out-5.hex"));
}

// Ctrl-C while a read's file is being saved: the save is finished (never half a file),
// the run ends as interrupted (130), and it says that the file was saved.
TEST_F(CliSignals, CtrlCDuringTheSaveFinishesItAndSaysSo) {
  WriteFile(dir / "items.cfg", "Big=3\r\n");
  WriteBus("3=1E9801\n");  // an ATmega2560: a 256 KB read makes a save that takes a while
  const CliResult result = RunCliInterruptedInSave(dir.Path(), {"read-flash", "out.hex", "-a3"});
  EXPECT_EQ(result.ExitCode, 130) << result.Err;
  ASSERT_TRUE(FileExists(dir / "out.hex")) << result.Err;
  EXPECT_TRUE(Has(result.Err, "Interrupted: out.hex was saved before the interrupt.\n"))
      << result.Err;
  EXPECT_EQ(ParseHex(ReadFile(dir / "out.hex")).size(), 256u * 1024u);
  EXPECT_EQ(Count(ReadFile(dir / "out.hex"), "\r\n"), 16384 + 4 + 1) << "a whole file";
}

// The exit code of a run a signal stopped follows the shell's convention, 128 + the
// signal's number, and the log's line names the signal's outcome.
TEST_F(CliSignals, EachSignalEndsTheRunWithTheShellsExitCode) {
  WriteBus("9.ReplyDelayMs=1500\n");
  const struct {
    int signal;
    int code;
    const char* outcome;
  } cases[] = {{SIGINT, 130, "cancelled"}, {SIGTERM, 143, "terminated"}, {SIGHUP, 129, "hung-up"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const std::string log = "signal-" + std::to_string(c.signal) + ".jsonl";
    const CliResult result = RunCliInterrupted(
        dir.Path(), {"read-flash", "out.hex", "--address", "9", "--log", log}, " 1/128 ", c.signal);
    EXPECT_EQ(result.ExitCode, c.code) << result.Err;
    const std::string line = ReadFile(dir / log);
    EXPECT_TRUE(Has(line, std::string("\"outcome\":\"") + c.outcome + "\"")) << line;
    EXPECT_TRUE(Has(line, "\"exit_code\":" + std::to_string(c.code))) << line;
  }
}

}  // namespace
