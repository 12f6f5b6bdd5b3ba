#include "image/modeldirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testfiles.h"

namespace {

using Path = std::filesystem::path;

// The build tree keeps the models beside the programs, an installed program under
// ../share/tarvelin; TARVELIN_MODELS overrides both. (Compared as paths: Windows may
// write either separator.)
TEST(ModelDirectoryTest, EnvironmentThenBesideTheProgramThenTheInstalledShare) {
  TempDir root;
  const std::string bin = root / "usr/bin";
  const std::string installed = root / "usr/share/tarvelin/AVR_signatures";
  std::filesystem::create_directories(bin);
  EXPECT_EQ(Path(ModelDirectoryFor(bin, "")), Path(bin + "/AVR_signatures"))
      << "nowhere: the build place";
  std::filesystem::create_directories(installed);
  EXPECT_EQ(Path(ModelDirectoryFor(bin, "")), Path(installed));
  std::filesystem::create_directories(bin + "/AVR_signatures");
  EXPECT_EQ(Path(ModelDirectoryFor(bin, "")), Path(bin + "/AVR_signatures"));
  EXPECT_EQ(ModelDirectoryFor(bin, "/opt/models"), "/opt/models");
}

}  // namespace
