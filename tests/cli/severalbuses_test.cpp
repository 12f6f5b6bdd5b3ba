// Several buses at once: examples/several-buses.sh starts one tarvelin-cli per port,
// here two simulated buses with the same two devices, each bus with memory of its own.
#include <cstdlib>

#include "clibustest.h"

namespace {

// RunScript changes to the temp directory before bash opens this path, so TARVELIN_TEST_DATA has
// to be an absolute path.
const std::string Script = std::string(TARVELIN_TEST_DATA) + "/../../examples/several-buses.sh";

class CliSeveralBuses : public CliBusTest {
 protected:
  // The state names differ by bus as well as by address: a.cfg gets state-a5 and state-a9, b.cfg
  // gets state-b5 and state-b9. Both files sit in one directory, so equal names would mix up the
  // memories of the two buses.
  CliSeveralBuses() {
    for (const char* bus : {"a", "b"}) {
      WriteFile(dir / (std::string(bus) + ".cfg"),
                std::string("TimeScale=0.02\n5=1E9205\n5.State=state-") + bus +
                    "5\n9=1E9307\n9.State=state-" + bus + "9\n");
    }
  }

  // Runs the script in the working directory; returns its exit code.
  int RunScript(const std::string& arguments) {
    // The paths are in single quotes, so they may hold spaces but no apostrophe; the arguments are
    // left bare so that the shell splits them into words. Standard error goes into summary.txt
    // too, so a stray message breaks the tests' exact comparison.
    const std::string command = "cd '" + dir.Path() + "' && TARVELIN_CLI='" + TARVELIN_CLI +
                                "' bash '" + Script + "' " + arguments + " > summary.txt 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code itself, so it is unpacked first; -1
    // means the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The device's flash on one bus, read back with a run of its own.
  std::vector<std::uint8_t> FlashOn(const std::string& bus, const std::string& device,
                                    std::size_t size) {
    const std::string name = "back-" + bus + device + ".hex";
    const CliResult result =
        Run({"read-flash", name, "--device", device, "--port", "sim:" + bus + ".cfg"});
    // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    return Image(ParseHex(ReadFile(dir / name)), size);
  }
};

TEST_F(CliSeveralBuses, OneRunPerBusProgramsEveryBusWithASummaryAndALogEach) {
  const std::vector<std::uint8_t> firmware = Pattern(900, 7);
  File("fw.hex", IntelHexText(firmware, true));
  ASSERT_EQ(RunScript("results sim:a.cfg sim:b.cfg -- write-flash fw.hex --all --yes --verify"), 0)
      << ReadFile(dir / "summary.txt");
  EXPECT_EQ(ReadFile(dir / "summary.txt"),
            "sim:a.cfg: exit 0 (results/sim_a.cfg.json, results/sim_a.cfg.log)\n"
            "sim:b.cfg: exit 0 (results/sim_b.cfg.json, results/sim_b.cfg.log)\n");
  for (const char* bus : {"a", "b"}) {
    SCOPED_TRACE(bus);
    const std::string json = ReadFile(dir / ("results/sim_" + std::string(bus) + ".cfg.json"));
    EXPECT_TRUE(Has(json, "\"port\": \"sim:" + std::string(bus) + ".cfg\"")) << json;
    // --all covers Pump and Fan, so one bus's JSON holds two statuses.
    EXPECT_EQ(Count(json, "\"status\": \"Complete successfully\""), 2) << json;
    const std::string log = ReadFile(dir / ("results/sim_" + std::string(bus) + ".cfg.log"));
    EXPECT_TRUE(Has(log, "Complete successfully")) << log;
    EXPECT_EQ(FlashOn(bus, "Pump", PumpFlash), Padded(firmware, PumpFlash));
    EXPECT_EQ(FlashOn(bus, "Fan", FanFlash), Padded(firmware, FanFlash));
  }
}

TEST_F(CliSeveralBuses, TheScriptExitsWithTheWorstCodeOfItsRuns) {
  File("fw.hex", IntelHexText(Pattern(100, 1), true));
  WriteFile(dir / "b.cfg", "TimeScale=0.02\n");  // nobody on bus b
  // Bus a ends with 0 and the emptied bus b with 6, so the script must return 6 and still list
  // both runs.
  EXPECT_EQ(RunScript("results sim:a.cfg sim:b.cfg -- write-flash fw.hex --device Pump --yes"), 6);
  EXPECT_EQ(ReadFile(dir / "summary.txt"),
            "sim:a.cfg: exit 0 (results/sim_a.cfg.json, results/sim_a.cfg.log)\n"
            "sim:b.cfg: exit 6 (results/sim_b.cfg.json, results/sim_b.cfg.log)\n");
}

}  // namespace
