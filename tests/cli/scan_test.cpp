#include <filesystem>

#include "clibustest.h"

namespace {

class CliScan : public CliBusTest {};

// Each silent address costs the query's four attempts, so the range stays small.
TEST_F(CliScan, FindsExactlyTheDevicesOnTheBus) {
  WriteBus("7=1E950F\n");
  const CliResult result = Run({"scan", "--from", "4", "--to", "10"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out,
            "address 5: 1E9205 ATmega48, flash 4096 bytes, EEPROM 256 bytes, page 64 bytes\n"
            "address 7: 1E950F ATmega328P, flash 32768 bytes, EEPROM 1024 bytes, page 128 bytes\n"
            "address 9: 1E9307 ATmega8, flash 8192 bytes, EEPROM 512 bytes, page 64 bytes\n");
  EXPECT_FALSE(Has(result.Err, "Device not found")) << "silent addresses are no errors in a scan";
  EXPECT_TRUE(Has(result.Err, "100% 7/7")) << result.Err;
}

TEST_F(CliScan, ListsADeviceWithoutModelFileAndSaysSo) {
  std::filesystem::create_directory(dir / "models");
  WriteFile(dir / "models/1E0000.cfg",
            "DEVICE=Unknown\nFLASHEND=0x7FF\nEEPROMEND=0xFF\nPAGESIZE=32\n");
  WriteFile(dir / "bus.cfg", "TimeScale=0.02\nModels=models\n3=1E0000\n");
  const CliResult result = Run({"scan", "--from", "3", "--to", "3", "--json"});
  EXPECT_EQ(result.ExitCode, 13);
  EXPECT_TRUE(Has(result.Err, "/AVR_signatures/1E0000.cfg")) << result.Err;
  EXPECT_TRUE(Has(result.Out, "\"signature\": \"1E0000\"")) << result.Out;
  EXPECT_FALSE(Has(result.Out, "\"model\"")) << result.Out;
}

TEST_F(CliScan, ARangeWhereNobodyAnswersIsDeviceNotFound) {
  const CliResult result = Run({"scan", "--from", "20", "--to", "21"});
  EXPECT_EQ(result.ExitCode, 6);
  EXPECT_EQ(result.Out, "");
  EXPECT_TRUE(Has(result.Err, "No device answered.")) << result.Err;
}

// The scan runs no event loop of its own between addresses: Ctrl-C must still stop it
// at the address being asked, not after the whole range.
TEST_F(CliScan, CtrlCStopsTheScanAtTheAddressBeingAsked) {
  const CliResult result =
      RunCliInterrupted(dir.Path(), {"scan", "--from", "10", "--to", "60"}, " 1/51 ");
  EXPECT_EQ(result.ExitCode, 130) << result.Err;
  EXPECT_FALSE(Has(result.Err, "address 60")) << result.Err;
  EXPECT_FALSE(Has(result.Err, "No device answered.")) << result.Err;
}

}  // namespace
