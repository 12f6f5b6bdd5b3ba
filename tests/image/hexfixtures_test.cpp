// HEX files written by srec_cat and avr-objcopy, and srec_cat reading what we write.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "image/configtext.h"
#include "image/datacontainer.h"

namespace {

std::string DataFile(const std::string& name) {
  return std::string(TARVELIN_TEST_DATA) + "/" + name;
}

std::vector<std::uint8_t> ReadBinary(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = testing::TempDir() + "tarvelin-hex-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  bool Made() const { return !path_.empty(); }

 private:
  std::string path_;
};

TEST(HexFixtures, FilesOfTheUsualToolsLoadToTheirBinaryOutput) {
  struct Fixture {
    const char* hex;
    const char* bin;
  };
  const Fixture fixtures[] = {
      {"small-srec.hex", "small.bin"},     // 32-byte records, extended linear record first
      {"small-objcopy.hex", "small.bin"},  // 16-byte records, CR LF
      {"large-srec.hex", "large.bin"},     // extended linear address records
      {"large-objcopy.hex", "large.bin"},  // extended segment address records
  };
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.hex);
    const std::vector<std::uint8_t> expected = ReadBinary(DataFile(f.bin));
    ASSERT_FALSE(expected.empty());
    DataContainer image;
    ASSERT_TRUE(image.LoadHex(ReadTextFile(DataFile(f.hex))));
    ASSERT_EQ(image.Length(), expected.size());
    EXPECT_FALSE(
        image.Differs(DataContainer(expected.data(), static_cast<std::uint32_t>(expected.size()))));
  }
}

TEST(HexFixtures, SrecCatReadsOurLargeImageBackToTheSameBytes) {
  if (!OnPath("srec_cat")) {
    GTEST_SKIP() << "srec_cat is not on PATH (package srecord)";
  }
  const std::vector<std::uint8_t> bytes = ReadBinary(DataFile("large.bin"));
  ASSERT_GT(bytes.size(), 0x20000u);
  const DataContainer image(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  TextLines lines;
  image.SaveHex(lines);

  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.Made());
  const std::string hex = scratch.File("saved.hex");
  const std::string bin = scratch.File("saved.bin");
  ASSERT_TRUE(WriteTextFile(hex, lines));
  const std::uint32_t end = (image.Length() + 15) / 16 * 16;
  const std::string command = "srec_cat '" + hex + "' -intel -fill 0xFF 0 " + std::to_string(end) +
                              " -o '" + bin + "' -binary";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::vector<std::uint8_t> expected = bytes;
  expected.resize(end, 0xFF);  // the last record is filled out with erased bytes
  EXPECT_EQ(ReadBinary(bin), expected);
}

}  // namespace
