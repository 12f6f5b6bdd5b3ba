// The memory state files: a save goes through a temporary file that no one else could
// have prepared.
#include "sim/memorystate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testfiles.h"

namespace {

namespace fs = std::filesystem;

// A state folder may be shared; a link put there under a name the save might use must
// not turn the save into a write of the file it names.
TEST(MemoryStateTest, ASaveNeverWritesThroughALinkBesideTheStateFile) {
  TempDir dir;
  const std::string victim = dir.Write("victim", "keep me");
  const std::string state = dir / "5.flash";
  fs::create_symlink(victim, state + "." + std::to_string(::getpid()) + ".tmp");
  const std::vector<std::uint8_t> memory{1, 2, 3};
  std::string error;
  ASSERT_TRUE(SaveMemoryState(state, memory, error)) << error;
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_EQ(ReadFile(state), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3)
      << "the victim, the planted link and the state; no temporary file left";
}

}  // namespace
