/*
 * Runs the command-line program on the simulated bus and checks how its options are read and what
 * they change in the output. The first tests cover the forms of the short options, the order of
 * the devices given and words that start with a dash. The later ones write a generated file to a
 * device and look at what --trace, -v, --verify and --no-verify do to standard error, the summary,
 * the JSON and the log. Usage errors are expected to end with exit code 2.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <regex>
#include <sstream>

#include "clibustest.h"

namespace {

class CliOptions : public CliBusTest {};

// The short options as avrdude users type them: clustered, with the value attached or
// following, before or after the command.
TEST_F(CliOptions, ShortOptionsClusterAndTakeAttachedValues) {
  // What follows the device's label is the same in every run; the label shows how the device was
  // chosen, "address 9" or "Fan (address 9)".
  const std::string fan = "1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n";
  // Only the last letter of a cluster can take a value: -yqa9 is -y, -q and -a with 9. When
  // nothing follows the letter, as in -qa, the next word is the value, and the = of -a=9 is not
  // part of it.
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

// Two devices are each chosen twice, once by address and once by name. All four choices give a
// line, in the order typed: they are neither merged nor sorted by option or address.
TEST_F(CliOptions, DevicesAndAddressesKeepTheOrderGivenAcrossOptions) {
  const CliResult result = Run({"identify", "-a", "9", "--device", "Pump", "-a5", "-q", "-dFan"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out,
            "address 9: 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n"
            "Pump (address 5): 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n"
            "address 5: 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n"
            "Fan (address 9): 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n");
}

// -y is a known letter, so the message has to name -x alone and not the whole cluster -yx.
TEST_F(CliOptions, AnUnknownLetterInAClusterIsNamed) {
  const CliResult result = Run({"identify", "-yx", "-a9"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_TRUE(Has(result.Err, "unknown option -x")) << result.Err;
  EXPECT_EQ(result.Out, "");
}

// After "--" everything is a word: a FILE may start with a dash.
TEST_F(CliOptions, AfterTwoDashesAFileMayStartWithADash) {
  // -a9 and -q stand before the two dashes, as behind them they would be words and not options.
  const CliResult result = Run({"read-eeprom", "-a9", "-q", "--", "-backup.eep"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(FileExists(dir / "-backup.eep"));
}

}  // namespace

namespace {

// rfind with position 0 tries the start of the line and nothing further on, so a line that merely
// contains the text is left out.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (line.rfind(start, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// --no-verify keeps the traffic to the identification and the write, which the counts below rely
// on.
TEST_F(CliOptions, TraceShowsEveryByteWithItsNinthBitAndATime) {
  File("fw.eep", IntelHexText(Pattern(32, 3), false));
  const CliResult result = Run({"write-eeprom", "fw.eep", "-qya9", "--trace", "--no-verify"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const std::vector<std::string> trace = LinesStartingWith(result.Err, "trace ");
  ASSERT_FALSE(trace.empty()) << result.Err;
  // The line for opening the port has a form of its own, so it is compared here and the loop
  // starts at index 1.
  EXPECT_EQ(trace.front(), "trace 0.000000 open sim:bus.cfg at 115200 baud");
  // A sent byte is shown as its ninth bit, a colon and two hex digits, such as 1:09; a received
  // one as the digits alone. regex_match has to cover the whole line, so anything extra at its end
  // fails.
  const std::regex tx(R"(trace [0-9]+\.[0-9]{6} tx( [01]:[0-9A-F]{2})+)");
  const std::regex rx(R"(trace [0-9]+\.[0-9]{6} rx( [0-9A-F]{2})+)");
  // The bytes of all lines are joined, each with the space before it: "trace 0.000100 tx 1:09
  // 0:FF" adds " 1:09 0:FF". A search for " 1:" therefore also finds a byte that opened a line.
  std::string sent;
  std::string received;
  for (std::size_t i = 1; i < trace.size(); ++i) {
    SCOPED_TRACE(trace[i]);
    const bool isTx = std::regex_match(trace[i], tx);
    EXPECT_TRUE(isTx || std::regex_match(trace[i], rx));
    (isTx ? sent : received) += trace[i].substr(trace[i].find(isTx ? " tx" : " rx") + 3);
  }
  // The address goes out with its ninth bit set, everything else with it clear: the
  // identification, the write's own signature query and the write command each open
  // with address 9 as 1:09.
  EXPECT_EQ(Count(sent, " 1:"), 3) << sent;
  // Two signature queries here and one write command below make up the three addresses counted
  // above.
  EXPECT_EQ(Count(sent, " 1:09 0:FF 0:00 0:00"), 2) << sent;
  EXPECT_EQ(Count(sent, " 1:09 0:FC"), 1) << sent;
  // The 32 bytes of the file go out as data, and the device's frames come back.
  EXPECT_GT(Count(sent, " 0:"), 32) << sent;
  EXPECT_FALSE(received.empty());
  EXPECT_EQ(result.Out, "address 9: write-eeprom: Complete successfully\n");
}

// The details are searched for one by one, so their order is not checked. "success after " is cut
// off before the time, which differs from run to run.
TEST_F(CliOptions, VerboseNamesEachStepWithItsOutcome) {
  File("fw.hex", IntelHexText(Pattern(100, 5), true));
  const CliResult result = Run({"write-flash", "fw.hex", "-vya5", "--verify"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  for (const char* detail :
       {"port sim:bus.cfg at 115200 baud\n", "source fw.hex: ", "port sim:bus.cfg open\n",
        "address 5: 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n",
        "write-flash starts\n", "write-flash ends: success after ", "verify-flash starts\n",
        "verify-flash ends: success after "}) {
    EXPECT_TRUE(Has(result.Err, detail)) << detail << "\n" << result.Err;
  }
  // The same kind of write without -v must not print the lines about its steps.
  const CliResult plain = Run({"write-flash", "fw.hex", "-ya5"});
  EXPECT_FALSE(Has(plain.Err, "starts")) << plain.Err;
}

// A write is verified unless --no-verify says otherwise; the summary, the JSON and the log
// say that the verify ran.
TEST_F(CliOptions, AWriteIsVerifiedUnlessNoVerifyIsGiven) {
  File("fw.hex", IntelHexText(Pattern(100, 5), true));
  const CliResult plain = Run({"write-flash", "fw.hex", "-ya5", "--json", "--log", "run.jsonl"});
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  const QJsonObject device = QJsonDocument::fromJson(QByteArray::fromStdString(plain.Out))
                                 .object()["devices"]
                                 .toArray()[0]
                                 .toObject();
  EXPECT_EQ(device["steps"].toArray(), QJsonArray({"write-flash", "verify-flash"}));
  EXPECT_TRUE(device["verified"].toBool());
  EXPECT_EQ(device["outcome"].toString(), "complete");
  // The log is searched as text, so the pattern depends on its entries being written without a
  // space after the colon.
  const std::string log = ReadFile(dir / "run.jsonl");
  EXPECT_TRUE(Has(log, "\"operation\":\"verify-flash\"")) << log;

  // The default and an explicit --verify must give the same summary; --no-verify drops the second
  // step from it.
  const struct {
    std::vector<std::string> arguments;
    const char* summary;
  } cases[] = {
      {{"write-flash", "fw.hex", "-ya5"},
       "address 5: write-flash, verify-flash: Complete successfully\n"},
      {{"write-flash", "fw.hex", "-ya5", "--verify"},
       "address 5: write-flash, verify-flash: Complete successfully\n"},
      {{"write-flash", "fw.hex", "-ya5", "--no-verify"},
       "address 5: write-flash: Complete successfully\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CliResult run = Run(c.arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.summary);
  }
  // The two options contradict each other, so the run is refused and neither wins by coming last.
  const CliResult both = Run({"write-flash", "fw.hex", "-ya5", "--verify", "--no-verify"});
  EXPECT_EQ(both.ExitCode, 2);
  EXPECT_TRUE(Has(both.Err, "--verify and --no-verify")) << both.Err;
  // A read has nothing to verify, so here --no-verify is a usage error as well.
  EXPECT_EQ(Run({"read-flash", "x.hex", "-a5", "--no-verify"}).ExitCode, 2);
}

}  // namespace
