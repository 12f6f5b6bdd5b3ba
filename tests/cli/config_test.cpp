#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "clibustest.h"
#include "environmentvariable.h"

namespace {

// The user's configuration folder is one of the test's own, so that what the machine's
// user keeps in ~/.config/tarvelin plays no part.
class CliConfig : public CliBusTest {
 protected:
  CliConfig() : userFolder(dir / "xdg/tarvelin"), configHome("XDG_CONFIG_HOME", dir / "xdg") {}

  // The message for a config.cfg that none of the searched folders holds.
  std::string NotFound() const {
    return "Cannot open file config.cfg (looked in " + dir.Path() + ", " + userFolder +
           " and /etc/tarvelin)\nName the port with --port NAME and --baud N, or the folder "
           "with --config-dir DIR.\n";
  }

  std::string userFolder;
  EnvironmentVariable configHome;
};

struct ConfigCase {
  std::string Name;
  std::string Config;  // empty: no config.cfg
  std::string Items;   // empty: no items.cfg
  std::string Prefix;  // empty: no prefix.cfg
  std::vector<std::string> Arguments;
  std::string Message;
};

std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// The window's files, rules and messages; each failure is a configuration error (13)
// before the port is opened.
TEST_F(CliConfig, TheConfigurationFilesFailWithTheWindowsMessages) {
  if (FileExists("/etc/tarvelin/config.cfg"))
    GTEST_SKIP() << "this machine has /etc/tarvelin/config.cfg";
  const std::string config = "Port=sim:bus.cfg\r\nBaudrate=115200\r\n";
  const std::vector<ConfigCase> cases{
      {"no config.cfg", "", "", "", {"identify", "--address", "5"}, NotFound()},
      {"--port alone needs config.cfg",
       "",
       "",
       "",
       {"identify", "-a", "5", "--port", "sim:bus.cfg"},
       NotFound()},
      {"--baud alone needs config.cfg",
       "",
       "",
       "",
       {"identify", "-a", "5", "--baud", "9600"},
       NotFound()},
      {"Baudrate with a blank",
       "Port=sim:bus.cfg\r\nBaudrate=9600 \r\n",
       "",
       "",
       {"identify", "--address", "5"},
       "File config.cfg format error\n'9600 ' is not a valid integer value\n"},
      {"no Baudrate",
       "Port=sim:bus.cfg\r\n",
       "",
       "",
       {"identify", "--address", "5"},
       "config.cfg has no Baudrate line\n"},
      {"--baud alone needs a Port line",
       "Baudrate=9600\r\n",
       "",
       "",
       {"identify", "-a", "5", "--baud", "9600"},
       "config.cfg has no Port line\n"},
      {"a name needs items.cfg",
       config,
       "",
       "",
       {"identify", "--device", "Pump"},
       "Cannot open file items.cfg\n"},
      {"--all needs items.cfg",
       config,
       "",
       "",
       {"identify", "--all"},
       "Cannot open file items.cfg\n"},
      {"bad items.cfg",
       config,
       "Pump=5\r\n\r\nFan=9\r\n",
       "",
       {"identify", "--all"},
       "File items.cfg format error\n'' is not a valid integer value\n"},
      {"unknown name",
       config,
       "Pump=5\r\n",
       "",
       {"identify", "--device", "Pumpe"},
       "No device named Pumpe in items.cfg\n"},
      {"bad prefix.cfg",
       config,
       "",
       "$55\r\nx\r\n",
       {"identify", "--address", "5"},
       "File prefix.cfg format error\n'x' is not a valid integer value\n"},
      {"prefix longer than one send",
       config,
       "",
       Repeated("85\n", 4099),
       {"identify", "--address", "5"},
       "File prefix.cfg format error\nThe prefix has 4099 bytes; at most 4098 fit the transmit "
       "buffer\n"},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* name : {"config.cfg", "items.cfg", "prefix.cfg"})
      std::filesystem::remove(dir / name);
    if (!c.Config.empty()) WriteFile(dir / "config.cfg", c.Config);
    if (!c.Items.empty()) WriteFile(dir / "items.cfg", c.Items);
    if (!c.Prefix.empty()) WriteFile(dir / "prefix.cfg", c.Prefix);
    const CliResult result = Run(c.Arguments);
    EXPECT_EQ(result.ExitCode, 13);
    EXPECT_EQ(result.Err, c.Message);
    EXPECT_EQ(result.Out, "");
  }
}

// A name in items.cfg is shown, not obeyed: an escape sequence in it would retitle the
// terminal or clear the screen.
TEST_F(CliConfig, ControlCharactersOfItemNamesArePrintedEscaped) {
  WriteFile(dir / "items.cfg", "Pu\x1B]0;owned\x07mp\tA=5\r\n");
  const CliResult result = Run({"identify", "--all", "-v"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(Has(result.Out, "Pu\\x1B]0;owned\\x07mp\\x09A (address 5): 1E9205")) << result.Out;
  EXPECT_TRUE(Has(result.Err, "Pu\\x1B]0;owned\\x07mp\\x09A (address 5)")) << result.Err;
  EXPECT_EQ(result.Out.find('\x1B'), std::string::npos);
  EXPECT_EQ(result.Err.find('\x1B'), std::string::npos);
}

TEST_F(CliConfig, PortAndBaudTogetherNeedNoConfigFileAndAddressesNoItemsFile) {
  std::filesystem::remove(dir / "config.cfg");
  std::filesystem::remove(dir / "items.cfg");
  const CliResult result =
      Run({"identify", "--address", "5", "--port", "sim:bus.cfg", "--baud", "57600"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(Has(result.Out, "1E9205 ATmega48")) << result.Out;
}

TEST_F(CliConfig, OptionsOverrideConfigFileValues) {
  // --baud alone: Port comes from config.cfg, whose Baudrate is not needed.
  WriteFile(dir / "config.cfg", "Port=sim:bus.cfg\r\nBaudrate=fast\r\n");
  EXPECT_EQ(Run({"identify", "--address", "5", "--baud", "$E100"}).ExitCode, 0);
  // --port alone: Baudrate comes from config.cfg.
  WriteFile(dir / "config.cfg", "Port=/dev/nothing-here\r\nBaudrate=9600\r\n");
  EXPECT_EQ(Run({"identify", "--address", "5", "--port=sim:bus.cfg"}).ExitCode, 0);
}

// The bus file named in a config.cfg elsewhere is the one beside that config.cfg.
TEST_F(CliConfig, ConfigDirHoldsTheThreeFilesAndTheBusFile) {
  std::filesystem::create_directory(dir / "station");
  WriteFile(dir / "station/config.cfg", "Port=sim:bus.cfg\r\nBaudrate=115200\r\n");
  WriteFile(dir / "station/items.cfg", "Left=9\r\n");
  std::filesystem::rename(dir / "bus.cfg", dir / "station/bus.cfg");
  std::filesystem::remove(dir / "config.cfg");
  std::filesystem::remove(dir / "items.cfg");
  const CliResult result = Run({"identify", "--device", "left", "--config-dir", "station"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(
      result.Out,
      "Left (address 9): 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n");
}

// From a folder without config.cfg the user's folder is next, then /etc/tarvelin; the
// first that has one gives all three files.
TEST_F(CliConfig, TheUsersConfigFolderServesFromAnyFolder) {
  std::filesystem::create_directories(userFolder);
  WriteFile(userFolder + "/config.cfg", "Port=sim:bus.cfg\r\nBaudrate=115200\r\n");
  WriteFile(userFolder + "/items.cfg", "Right=5\r\n");
  std::filesystem::copy_file(dir / "bus.cfg", userFolder + "/bus.cfg");
  std::filesystem::create_directory(dir / "elsewhere");
  const CliResult result = RunCli(dir / "elsewhere", {"identify", "--device", "right", "-v"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(Has(result.Out + result.Err, "configuration from " + userFolder))
      << result.Out << result.Err;
  EXPECT_TRUE(Has(result.Out, "Right (address 5): 1E9205 ATmega48")) << result.Out;

  // The working directory comes first.
  const CliResult here = Run({"identify", "--device", "fan"});
  EXPECT_EQ(here.ExitCode, 0) << here.Err;
  EXPECT_TRUE(Has(here.Out, "Fan (address 9)")) << here.Out;
}

TEST_F(CliConfig, APrefixIsSentAheadOfEverySignatureQuery) {
  // The simulated devices ignore bytes sent without their address.
  WriteFile(dir / "prefix.cfg", "$55\r\n-1\r\n");
  const CliResult result = Run({"identify", "--address", "9"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
}

TEST_F(CliConfig, APortThatDoesNotOpenSaysWhy) {
  const CliResult missing =
      Run({"identify", "-a", "5", "--port", "/dev/tarvelin-no-such-port", "--baud", "9600"});
  EXPECT_EQ(missing.ExitCode, 14);
  EXPECT_TRUE(
      Has(missing.Err, "Port /dev/tarvelin-no-such-port error.\nNo such file or directory.\n"))
      << missing.Err;
  EXPECT_TRUE(Has(missing.Err, "No such device")) << missing.Err;
  EXPECT_EQ(missing.Out, "");

  const CliResult json =
      Run({"identify", "-a", "5", "--port", "/dev/tarvelin-no-such-port", "-b", "9600", "--json"});
  EXPECT_EQ(json.ExitCode, 14);
  EXPECT_TRUE(Has(json.Out, "\"exit_code\": 14")) << json.Out;
  EXPECT_TRUE(Has(json.Out, "\"error\": \"Port /dev/tarvelin-no-such-port error.\"")) << json.Out;

  const CliResult bus =
      Run({"identify", "-a", "5", "--port", "sim:no-such-bus.cfg", "--baud", "9600"});
  EXPECT_EQ(bus.ExitCode, 14);
  EXPECT_TRUE(Has(bus.Err, "Port sim:no-such-bus.cfg error.\n")) << bus.Err;
  EXPECT_GT(Count(bus.Err, "\n"), 1) << "the bus's own reason follows: " << bus.Err;
}

// A bus whose file reads well can still fail to open: the bus's own reason follows the
// port error, not a guess from its file.
TEST_F(CliConfig, ASimulatedPortThatDoesNotOpenGivesTheBussOwnReason) {
  WriteFile(dir / "blocker", "a file where the state directory should go");
  WriteFile(dir / "bus.cfg", "TimeScale=0.02\n5=1E9205\n5.State=blocker/state\n");
  const CliResult state = Run({"identify", "-a", "5"});
  EXPECT_EQ(state.ExitCode, 14);
  EXPECT_TRUE(Has(state.Err,
                  "Port sim:bus.cfg error.\ncannot make the state directory blocker/state: Not a "
                  "directory\n"))
      << state.Err;

  WriteBus("");
  WriteFile(dir / "config.cfg", "Port=sim:bus.cfg\r\nBaudrate=0\r\n");
  const CliResult baud = Run({"identify", "-a", "5"});
  EXPECT_EQ(baud.ExitCode, 14);
  EXPECT_EQ(baud.Err, "Port sim:bus.cfg error.\nbaud rate 0 is not above 0\n");
}

// A pseudo-terminal stands for a port: one that another program has open (even without
// any claim, as screen or cat) is refused and the program named; so is one whose UUCP
// lock file names a living process.
TEST_F(CliConfig, APortInUseNamesTheProgramThatHasIt) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string port = ptsname(master);
  const std::string self = "Process " + std::to_string(getpid()) + " (cli_tests)";
  const std::vector<std::string> identify{"identify", "-a", "5", "--port", port, "--baud", "9600"};

  // The holder of the master is the far end of the line; a process with only the slave
  // open (a terminal program) is a competing user.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(master);
    if (::open(port.c_str(), O_RDWR | O_NOCTTY) < 0) _exit(1);
    [[maybe_unused]] const ssize_t said = write(ready[1], "x", 1);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  const CliResult open = Run(identify);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(open.ExitCode, 14);
  EXPECT_TRUE(Has(open.Err, "Port " + port + " error.\nProcess " + std::to_string(holder) +
                                " (cli_tests) has " + port +
                                " open; close that program and try again.\n"))
      << open.Err;

  const std::string lock = "/var/lock/LCK.." + std::filesystem::path(port).filename().string();
  char pid[16];
  std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
  const int lockFile = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (lockFile < 0) {
    close(master);
    GTEST_SKIP() << "cannot make " << lock << ": " << std::strerror(errno);
  }
  const bool written = write(lockFile, pid, 11) == 11;
  close(lockFile);
  const CliResult locked = Run(identify);
  std::filesystem::remove(lock);
  close(master);
  ASSERT_TRUE(written);
  EXPECT_EQ(locked.ExitCode, 14);
  EXPECT_TRUE(Has(locked.Err, "Port " + port + " error.\n" + self + " holds the lock file " + lock +
                                  "; close that program and try again.\n"))
      << locked.Err;
}

// Run as root, the test makes a port node of the group dialout and runs the program as
// a user outside that group; otherwise it can only take a node nobody may open.
TEST_F(CliConfig, APortTheUserMayNotOpenNamesTheGroupToJoin) {
  const std::string port = dir / "ttyFake";
  WriteFile(port, "");
  CliResult result;
  if (geteuid() == 0) {
    const group* dialout = getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
    ASSERT_EQ(chown(port.c_str(), 0, dialout->gr_gid), 0);
    chmod(port.c_str(), 0660);
    chmod(dir.Path().c_str(), 0755);
    result = RunCliAs(65534, 65534, dir.Path(),
                      {"identify", "-a", "5", "--port", port, "--baud", "9600"});
    if (!result.NotRun.empty()) GTEST_SKIP() << result.NotRun;
    EXPECT_TRUE(
        Has(result.Err,
            "which belongs to the group 'dialout'. Join it (sudo usermod -aG dialout $USER)"))
        << result.Err;
  } else {
    chmod(port.c_str(), 0);
    result = Run({"identify", "-a", "5", "--port", port, "--baud", "9600"});
    EXPECT_TRUE(Has(result.Err, "Only its owner may open " + port + " (mode 0000)")) << result.Err;
  }
  EXPECT_EQ(result.ExitCode, 14) << result.Err;
  EXPECT_TRUE(Has(result.Err, "Port " + port + " error.\nPermission denied.\n")) << result.Err;
}

}  // namespace

namespace {

// A USB adapter is asked for low latency at open; -v says what was granted, and
// LowLatency=0 or --no-low-latency leave the adapter as it is.
TEST_F(CliConfig, LowLatencyIsAskedOfTheAdapterUnlessTurnedOff) {
  const std::string note = "low latency on; latency timer 16 ms -> 1 ms (simulated adapter)";
  WriteBus("AdapterLatencyMs=16\n");
  struct Case {
    const char* what;
    std::string config;
    std::vector<std::string> extra;
    bool asked;
  };
  const std::string config = "Port=sim:bus.cfg\r\nBaudrate=115200\r\n";
  const Case cases[] = {
      {"by default", config, {}, true},
      {"LowLatency=1", config + "LowLatency=1\r\n", {}, true},
      {"LowLatency=0", config + "LowLatency=0\r\n", {}, false},
      {"--no-low-latency", config, {"--no-low-latency"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "config.cfg", c.config);
    std::vector<std::string> arguments{"identify", "--device", "Pump", "-v"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Has(result.Err, note + "\n"), c.asked) << result.Err;
  }
  WriteBus("AdapterLatencyMs=16\nAdapterLowLatency=0\n");
  WriteFile(dir / "config.cfg", config);
  const CliResult refused = Run({"identify", "--device", "Pump", "-v"});
  EXPECT_EQ(refused.ExitCode, 0) << refused.Err;
  EXPECT_FALSE(Has(refused.Err, "low latency")) << refused.Err;
}

}  // namespace
