// The model file as written: sizes in bytes without limits, read key by key.
#include "image/modelfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "image/strtoint.h"
#include "image/textfile.h"

namespace {

class ModelFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    return path_;
  }
  void TearDown() override { std::remove(path_.c_str()); }

 private:
  std::string path_ = ::testing::TempDir() + "modelfile-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg";
};

TEST(ModelFilePath, SixUpperCaseDigitsOfTheSignatureInTheDirectory) {
  EXPECT_EQ(ModelFilePath("/opt/models", 0x1E950F), "/opt/models/1E950F.cfg");
  EXPECT_EQ(ModelFilePath("models", 0x051E9403), "models/1E9403.cfg");  // the address byte goes
  EXPECT_EQ(ModelFilePath("m", 0x00000A), "m/00000A.cfg");
  EXPECT_EQ(ModelFilePath("", 0x1E950F), "1E950F.cfg");
}

TEST_F(ModelFileTest, SizesComeInBytesFromTheWordAndEndAddressValues) {
  const ModelFile file(Write("DEVICE=ATmega16\nFLASHEND=0x1FFF\nEEPROMEND=$1FF\nPAGESIZE=64\n"));
  EXPECT_EQ(file.DeviceName(), "ATmega16");
  EXPECT_EQ(file.FlashSize(), 16384);
  EXPECT_EQ(file.EepromSize(), 512);
  EXPECT_EQ(file.PageSize(), 128);
}

// The limits belong to whoever uses the values; here even the extremes of a 32-bit value
// come through without overflow.
TEST_F(ModelFileTest, NoLimitIsAppliedAndNothingOverflows) {
  const ModelFile file(Write("FLASHEND=0x7FFFFFFF\nEEPROMEND=-1\nPAGESIZE=-2147483648\n"));
  EXPECT_EQ(file.DeviceName(), "");
  EXPECT_EQ(file.FlashSize(), 4294967296);
  EXPECT_EQ(file.EepromSize(), 0);
  EXPECT_EQ(file.PageSize(), -4294967296);
}

TEST_F(ModelFileTest, EachBadKeyFailsAloneAndTheOthersStillRead) {
  const ModelFile file(Write("DEVICE=ATmega8\nFLASHEND=0xFFF\nPAGESIZE=32 \n"));
  EXPECT_EQ(file.DeviceName(), "ATmega8");
  EXPECT_EQ(file.FlashSize(), 8192);
  EXPECT_THROW(file.EepromSize(), ConversionError);  // missing
  EXPECT_THROW(file.PageSize(), ConversionError);    // a blank after the digits
}

TEST(ModelFile, AFileThatCannotBeOpenedThrows) {
  EXPECT_THROW(ModelFile("/nonexistent/1E950F.cfg"), FileOpenError);
}

}  // namespace
