/*
 * Checks what the command line answers without a device: usage errors, the help text and the
 * version. Each run gets a temp directory with nothing in it, so a result cannot come from a
 * configuration file. Errors must go to standard error with exit code 2, while help and version go
 * to standard output with 0.
 */
#include <gtest/gtest.h>

#include "clitestsupport.h"

namespace {

struct UsageCase {
  // The arguments leave out the program's name; an empty list is a call without a command.
  std::vector<std::string> Arguments;
  std::string Message;
};

// A command line that cannot be run stops with exit code 2 before any file is read or
// the port opened: the temp directory holds no configuration at all.
TEST(CliUsage, WrongCommandLinesSayWhyAndExitWithTwo) {
  // Each line has a single mistake, so the message can be tied to it. The address cases take the
  // values just outside the range, 0 and 256, and "5,,6" shows that an empty item in a list is an
  // error and is not skipped.
  const std::vector<UsageCase> cases{
      {{}, "no command given"},
      {{"flash"}, "unknown command flash"},
      {{"identify", "--address", "5", "--colour"}, "unknown option --colour"},
      {{"write-flash", "--address", "5"}, "write-flash needs a FILE"},
      {{"identify", "extra", "--address", "5"}, "unexpected argument extra"},
      {{"identify"}, "no device given: use --device NAME, --address N or --all"},
      {{"identify", "--address", "0"}, "--address: a bus address is 1 to 255, not 0"},
      {{"identify", "--address", "256"}, "--address: a bus address is 1 to 255, not 256"},
      {{"identify", "--address", "5x"}, "--address: '5x' is not a valid integer value"},
      {{"identify", "--address", "5,,6"}, "--address: '' is not a valid integer value"},
      {{"identify", "--address"}, "--address needs a value"},
      {{"identify", "--address", "5", "--baud", "0"},
       "--baud: the baud rate must be positive, not 0"},
      {{"identify", "--address", "5", "--yes=1"}, "--yes takes no value"},
      {{"scan", "--address", "5"}, "scan asks a range of addresses"},
      {{"scan", "--from", "9", "--to", "3"}, "--from must not be above --to"},
      {{"identify", "--address", "5", "--from", "3"}, "--from and --to belong to scan"},
      {{"read-flash", "out.hex", "--address", "5", "--verify"},
       "--verify belongs to write-flash and write-eeprom"},
  };
  TempDir dir;
  for (const UsageCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.Arguments) line += arg + " ";
    // Names the failing command line in gtest's output, since all cases share the same checks
    // below.
    SCOPED_TRACE(line);
    const CliResult result = RunCli(dir.Path(), c.Arguments);
    EXPECT_EQ(result.ExitCode, 2);
    // A search and not an exact match, because the hint to try --help follows the message.
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("Try 'tarvelin-cli --help'"), std::string::npos);
    // A script that reads standard output must not take a usage error for a result.
    EXPECT_EQ(result.Out, "");
  }
}

TEST(CliUsage, HelpListsEveryCommandAndExitCode) {
  TempDir dir;
  const CliResult result = RunCli(dir.Path(), {"--help"});
  EXPECT_EQ(result.ExitCode, 0);
  // A new command or option needs its word here as well, or the help could lose it without a
  // failing test.
  for (const char* word : {"identify",
                           "scan",
                           "write-flash FILE",
                           "read-flash FILE",
                           "verify-flash FILE",
                           "write-eeprom FILE",
                           "read-eeprom FILE",
                           "verify-eeprom FILE",
                           "--device",
                           "--address",
                           "--all",
                           "--port",
                           "--baud",
                           "--config-dir",
                           "--yes",
                           "--verify",
                           "--stop-on-error",
                           "--quiet",
                           "--json",
                           "--verbose",
                           "--trace",
                           "--format",
                           "--from",
                           "--to"}) {
    EXPECT_NE(result.Out.find(word), std::string::npos) << word;
  }
  // The padding and the text belong to the search: a bare "2" would be found in many places. Codes
  // are right-aligned to three characters, as in "  2", " 10" and "130".
  for (const char* code :
       {"  0  success", "  2  usage error", "  3  not confirmed", "  4  source file error",
        "  5  save error", "  6  device not found or lost", "  7  time-out", "  8  checksum error",
        "  9  range error", " 10  protocol error", " 11  verify mismatch", " 12  write error",
        " 13  configuration error", " 14  port error", "130  interrupted"}) {
    EXPECT_NE(result.Out.find(code), std::string::npos) << code;
  }
}

TEST(CliUsage, VersionNamesTheProgram) {
  TempDir dir;
  const CliResult result = RunCli(dir.Path(), {"--version"});
  EXPECT_EQ(result.ExitCode, 0);
  // The whole output is compared, so a new version number has to be changed here too.
  EXPECT_EQ(result.Out, "tarvelin-cli 2.2\n");
}

}  // namespace
