// What keeps a write on the device and the file it was meant for.
#include "clibustest.h"

namespace {

class CliWriteGuards : public CliBusTest {};

TEST_F(CliWriteGuards, ANodeWhoseSignatureReplyCarriesAnotherAddressIsNotProgrammed) {
  WriteBus("9.SignatureAddress=5\n");
  File("fw.hex", HexText(Pattern(300, 5), true));
  const CliResult result = Run({"write-flash", "fw.hex", "--address", "9", "--yes", "--verify"});
  EXPECT_EQ(result.ExitCode, 6);
  EXPECT_TRUE(Has(result.Err, "Device not found: Address 9 answered as 5")) << result.Err;
  EXPECT_EQ(result.Out, "address 9: write-flash: device not found or lost (exit 6)\n");

  WriteBus("");
  EXPECT_EQ(ReadBack("read-flash", "Pump", PumpFlash), std::vector<std::uint8_t>(PumpFlash, 0xFF));
  EXPECT_EQ(ReadBack("read-flash", "Fan", FanFlash), std::vector<std::uint8_t>(FanFlash, 0xFF));
}

}  // namespace
