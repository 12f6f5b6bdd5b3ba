// Device records and images that no operation can serve are refused before anything
// is sent; the transmit buffer never overflows.
#include "link/frames.h"
#include "operationkind.h"
#include "operationsfixture.h"

namespace {

// Builds on a valid ATmega328P; each test then spoils single fields of the record, so that a
// refusal can be traced to that field.
class Refusals : public ScriptedFixture {
 protected:
  void SetUp() override { Start(ATmega328P()); }
  // Clicks the operation with a fitting source and expects the one box and nothing else.
  void ExpectRefused(Operation operation, const std::string& box) {
    SCOPED_TRACE(OperationName(operation));
    // The 300 flash or 100 EEPROM bytes fit a real ATmega328P, so the source gives no reason of
    // its own to refuse.
    LoadSource(
        IsFlash(operation) ? IntelHexLines(Pattern(300), true) : IntelHexLines(Pattern(100), false),
        IsFlash(operation));
    const auto controls = shell.Controls();
    Click(ops, operation);
    // Comparing the whole trace also proves that DisableCommands and RestoreControls were not
    // called: the refusal comes before the operation touches the window.
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{"ShowError: " + box, "OperationEnded: Refused"}));
    EXPECT_EQ(shell.Controls().ReadFlash, controls.ReadFlash);
    EXPECT_TRUE(ops.Idle());
    // Gives a late transmission time to appear. Frames counts signature queries too, so an empty
    // list means that the device was not even asked who it is.
    ProcessEventsFor(10ms);
    EXPECT_TRUE(device->Frames().empty());
  }
};

TEST_F(Refusals, AFlashPageSizeThatIsNotPositiveIsRefusedForEveryFlashOperation) {
  for (const std::int32_t pageSize : {0, -64}) {
    Model model = ATmega328P();
    model.PageSize = pageSize;
    Identify(model);
    for (const Operation operation :
         {Operation::WriteFlash, Operation::ReadFlash, Operation::VerifyFlash}) {
      ExpectRefused(operation, "ATmega328P has no valid flash page size.");
    }
  }
}

TEST_F(Refusals, TheEepromOperationsDoNotNeedAFlashPageSize) {
  Model model = ATmega328P();
  model.PageSize = 0;
  Identify(model);
  LoadSource(IntelHexLines(Pattern(100), false), false);
  ops.WriteEEPButtonClick();
  // The signature query and then the EEPROM command: the page size of 0 did not stop the
  // operation.
  ASSERT_TRUE(WaitForFrames(2));
  EXPECT_EQ(device->Frames().back().Command, CMD_WRITE_EEPROM);
  ops.CancelButtonClick();
}

TEST_F(Refusals, AMemorySizeThatIsNotPositiveIsRefused) {
  Model model = ATmega328P();
  // Both sizes are bad at once, yet each operation must complain about the memory it works on and
  // not about the other.
  model.FlashSize = 0;
  model.EepromSize = -1;
  Identify(model);
  for (const Operation operation :
       {Operation::WriteFlash, Operation::ReadFlash, Operation::VerifyFlash}) {
    ExpectRefused(operation, "ATmega328P has no valid flash size.");
  }
  for (const Operation operation :
       {Operation::WriteEEP, Operation::ReadEEP, Operation::VerifyEEP}) {
    ExpectRefused(operation, "ATmega328P has no valid EEPROM size.");
  }
}

TEST_F(Refusals, MorePagesThanASixteenBitPageIndexCanAddressAreRefused) {
  Model model = ATmega328P();
  model.PageSize = 2;
  // 131074 / 2 = 65537 pages. The last index would be 65536, one more than the 65535 that 16 bits
  // can hold.
  model.FlashSize = 2 * 65536 + 2;
  Identify(model);
  for (const Operation operation :
       {Operation::WriteFlash, Operation::ReadFlash, Operation::VerifyFlash}) {
    ExpectRefused(operation, "ATmega328P has more flash pages than a page request can address.");
  }
}

TEST_F(Refusals, APageTooBigForOneBlockIsRefusedForWritingOnly) {
  Model model = ATmega328P();
  // Twice the 4096 bytes one block can carry. Writing would have to send such a page as a block,
  // while reading sends just a request frame, so the read below goes ahead.
  model.PageSize = 8192;
  Identify(model);
  ExpectRefused(Operation::WriteFlash,
                "ATmega328P has a flash page size too big to be sent in one block.");
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(WaitForFrames(2));
  EXPECT_EQ(device->Frames().back().Command, CMD_READ_PAGE);
  ops.CancelButtonClick();
}

TEST_F(Refusals, AnEepromImageLongerThanOneBlockIsRefusedBeforeAnythingIsSent) {
  Model model = ATmega328P();
  model.EepromSize = 8192;  // a model file may claim more than any ATmega has
  Identify(model);
  // One byte over the block limit but well inside the 8192 bytes of the record, so it is the block
  // limit and not the memory size that refuses it.
  LoadSource(IntelHexLines(Pattern(4097), false), false);
  ops.WriteEEPButtonClick();
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{
                "ShowError: Source file contains 4097 bytes of EEPROM data; one block carries at "
                "most 4096.",
                "OperationEnded: Refused"}));
  ProcessEventsFor(10ms);
  EXPECT_TRUE(device->Frames().empty());
}

TEST_F(Refusals, AnEepromImageOfExactlyOneBlockIsSentWhole) {
  Model model = ATmega328P();
  model.EepromSize = 8192;
  Identify(model);
  const Bytes image = Pattern(4096);
  LoadSource(IntelHexLines(image, false), false);
  ops.WriteEEPButtonClick();
  ASSERT_TRUE(WaitForFrames(2));
  // The command announces the length of the image, and the device's request below repeats the same
  // number.
  EXPECT_EQ(device->Frames().back().Parameter, 4096);
  device->Push(Frame(5, REPLY_REQUEST, 4096));
  // 4096 data bytes and the 2 bytes of checksum.
  ASSERT_TRUE(WaitForBlockBytes(4098));
  EXPECT_EQ(device->BytesAfterLastFrame(), Block(image));
  ops.CancelButtonClick();
}

TEST_F(Refusals, ARecordWithoutADeviceNeverPassesTheSignatureCheck) {
  Model none = ATmega328P();
  // An unanswered query also yields 0, so a plain comparison would take silence for a match with
  // this record.
  none.Signature = 0;
  Identify(none);
  device->SetAnswerSignature(false);  // silence gives the signature 0 too
  LoadSource(IntelHexLines(Pattern(300), true), true);
  ops.WriteFlashButtonClick();
  EXPECT_EQ(shell.Ended(), Outcome::DeviceNotFound);
  // Four signature queries go out without an answer before the operation gives up, and no other
  // command follows them.
  EXPECT_EQ(device->Frames().size(), 4u);
  for (const auto& frame : device->Frames()) EXPECT_EQ(frame.Command, CMD_SIGNATURE);
}

}  // namespace
