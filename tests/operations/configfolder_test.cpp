/*
 * Checks how the folder of config.cfg is found and what it does to the port name read from that
 * file. The search list is built from the environment, the first folder in it that holds the file
 * is taken, and when none does the error lists the places searched. The tests change environment
 * variables and the working directory, which belong to the whole process, so they must not run
 * beside other threads that use either.
 */
#include "operations/configfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "environmentvariable.h"
#include "operations/startupconfig.h"
#include "testfiles.h"

namespace {

TEST(ConfigFolderTest, SearchesTheWorkingDirectoryTheUsersFolderThenEtc) {
  {
    EnvironmentVariable configHome("XDG_CONFIG_HOME", "/home/ann/.cfg");
    EXPECT_EQ(ConfigSearchFolders(),
              (std::vector<std::string>{"", "/home/ann/.cfg/tarvelin", "/etc/tarvelin"}));
  }
  // HOME matters only once XDG_CONFIG_HOME cannot be used; .config below it then takes that place
  // in the list. A relative value counts as unusable, just like a missing one.
  EnvironmentVariable home("HOME", "/home/bob");
  for (const char* unusable : {"", "relative/cfg"}) {
    SCOPED_TRACE(unusable);
    EnvironmentVariable configHome("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(ConfigSearchFolders(),
              (std::vector<std::string>{"", "/home/bob/.config/tarvelin", "/etc/tarvelin"}));
  }
  EnvironmentVariable configHome("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(ConfigSearchFolders()[1], "/home/bob/.config/tarvelin");
}

TEST(ConfigFolderTest, TheFirstFolderWithAConfigFileServes) {
  TempDir dir;
  const std::vector<std::string> folders{dir / "a", dir / "b", dir / "c"};
  // None of the folders exists yet: the result is an empty optional, not an error.
  EXPECT_EQ(FindConfigFolder(folders), std::nullopt);
  dir.Write("c/config.cfg", "");
  dir.Write("b/items.cfg", "");  // items.cfg alone does not make the folder
  EXPECT_EQ(FindConfigFolder(folders), dir / "c");
  // The answer moves from c to b although c got its file first: the position in the list decides.
  dir.Write("b/config.cfg", "");
  EXPECT_EQ(FindConfigFolder(folders), dir / "b");

  // A match in the working directory gives back the list entry as it was passed, not an absolute
  // path.
  WorkingDirectory here(dir / "b");
  EXPECT_EQ(FindConfigFolder({"", dir / "c"}), "");
}

TEST(ConfigFolderTest, AConfigFileFoundNowhereNamesEveryFolderSearched) {
  TempDir dir;
  WorkingDirectory here(dir.Path());
  // Read back after the change, because the system's path can differ from the one given when a
  // symbolic link lies on the way.
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(std::string(ConfigNotFound({"", "/home/ann/.config/tarvelin", "/etc/tarvelin"}).what()),
            "Cannot open file config.cfg (looked in " + cwd +
                ", /home/ann/.config/tarvelin and /etc/tarvelin)");
  EXPECT_EQ(LocateConfigFolder("station"), "station");  // given: not searched
  // On a machine with an installed configuration the search would succeed and nothing would be
  // thrown, so the rest cannot be tested there.
  if (std::filesystem::exists("/etc/tarvelin/config.cfg")) GTEST_SKIP() << "/etc/tarvelin has one";
  // Points the user's folder into the temporary directory, so that a config file of whoever runs
  // the test is not found.
  EnvironmentVariable configHome("XDG_CONFIG_HOME", dir / "xdg");
  try {
    LocateConfigFolder();
    // Reached only if the search returns normally; without it the test would pass when nothing is
    // thrown.
    ADD_FAILURE() << "no error";
  } catch (const StartupError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file config.cfg (looked in " + cwd + ", " +
                                             dir.Path() + "/xdg/tarvelin and /etc/tarvelin)");
  }
}

// A relative bus file is taken from the folder of the config.cfg that names it; from the
// working directory, and for any other port, the name stays as written.
TEST(ConfigFolderTest, TheConfigFilesFolderAnchorsARelativeBusFile) {
  TempDir dir;
  struct AnchorCase {
    const char* Port;
    std::string Expected;
  };
  // Only a relative path after "sim:" gets the folder put before it, and ".." is kept unresolved.
  // An absolute path, a bare "sim:" and names without that prefix stay unchanged.
  const AnchorCase cases[] = {
      {"sim:bus.cfg", "sim:" + dir.Path() + "/bus.cfg"},
      {"sim:../shared/bus.cfg", "sim:" + dir.Path() + "/../shared/bus.cfg"},
      {"sim:/srv/bus.cfg", "sim:/srv/bus.cfg"},
      {"sim:", "sim:"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"bus.cfg", "bus.cfg"},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.Port);
    dir.Write("config.cfg", std::string("Port=") + c.Port + "\nBaudrate=9600\n");
    // Both readers have to give the same name for the same file.
    EXPECT_EQ(ReadPortSettings(dir.Path()).Port, c.Expected);
    EXPECT_EQ(ReadPortName(dir.Path()), c.Expected);
  }
  WorkingDirectory here(dir.Path());
  // Written anew because the last case of the loop left another port in the file.
  dir.Write("config.cfg", "Port=sim:bus.cfg\nBaudrate=9600\n");
  EXPECT_EQ(ReadPortSettings().Port, "sim:bus.cfg");
}

}  // namespace
