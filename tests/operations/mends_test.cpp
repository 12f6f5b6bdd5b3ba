// Device records and images that no operation can serve are refused before anything
// is sent; the transmit buffer never overflows.
#include "link/frames.h"
#include "operationkind.h"
#include "operationsfixture.h"

namespace {

class Refusals : public ScriptedFixture {
 protected:
  void SetUp() override { Start(ATmega328P()); }
  // Clicks the operation with a fitting source and expects the one box and nothing else.
  void ExpectRefused(Operation operation, const std::string& box) {
    SCOPED_TRACE(OperationName(operation));
    LoadSource(
        IsFlash(operation) ? IntelHexLines(Pattern(300), true) : IntelHexLines(Pattern(100), false),
        IsFlash(operation));
    const auto controls = shell.Controls();
    Click(ops, operation);
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{"ShowError: " + box, "OperationEnded: Refused"}));
    EXPECT_EQ(shell.Controls().ReadFlash, controls.ReadFlash);
    EXPECT_TRUE(ops.Idle());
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
  ASSERT_TRUE(WaitForFrames(2));
  EXPECT_EQ(device->Frames().back().Command, CMD_WRITE_EEPROM);
  ops.CancelButtonClick();
}

TEST_F(Refusals, AMemorySizeThatIsNotPositiveIsRefused) {
  Model model = ATmega328P();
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
  model.FlashSize = 2 * 65536 + 2;
  Identify(model);
  for (const Operation operation :
       {Operation::WriteFlash, Operation::ReadFlash, Operation::VerifyFlash}) {
    ExpectRefused(operation, "ATmega328P has more flash pages than a page request can address.");
  }
}

TEST_F(Refusals, APageTooBigForOneBlockIsRefusedForWritingOnly) {
  Model model = ATmega328P();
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
  EXPECT_EQ(device->Frames().back().Parameter, 4096);
  device->Push(Frame(5, REPLY_REQUEST, 4096));
  ASSERT_TRUE(WaitForBlockBytes(4098));
  EXPECT_EQ(device->BytesAfterLastFrame(), Block(image));
  ops.CancelButtonClick();
}

TEST_F(Refusals, ARecordWithoutADeviceNeverPassesTheSignatureCheck) {
  Model none = ATmega328P();
  none.Signature = 0;
  Identify(none);
  device->SetAnswerSignature(false);  // silence gives the signature 0 too
  LoadSource(IntelHexLines(Pattern(300), true), true);
  ops.WriteFlashButtonClick();
  EXPECT_EQ(shell.Ended(), Outcome::DeviceNotFound);
  EXPECT_EQ(device->Frames().size(), 4u);
  for (const auto& frame : device->Frames()) EXPECT_EQ(frame.Command, CMD_SIGNATURE);
}

}  // namespace

namespace {

class EepromWriteTime : public SimFixture {};

// The device answers an EEPROM write only once every byte is written; the wait for
// that answer allows the write time of the image on top of the watchdog's interval.
TEST_F(EepromWriteTime, AnImageThatTakesLongerToWriteThanTheWatchdogStillCompletes) {
  Model model = ATmega48();
  LoaderSetup loader = LoaderFor(model);
  loader.Timings.EepromByte = 25ms;  // 2.5 ms per byte at the test's time scale
  StartBus({loader}, model);
  ops.SetWatchDogInterval(300ms);
  const Bytes file = Pattern(256, 3);  // about 640 ms to write, twice the watchdog
  LoadSource(IntelHexLines(file, false), false);

  ops.WriteEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(shell.Status(), "Complete successfully");
  EXPECT_EQ(bus->Eeprom(model.Address), file);
}

// On a slow line a whole EEPROM takes longer to arrive than the watchdog's interval:
// the wait allows the data's own time on the line (here about 2.8 s against 1 s).
TEST_F(EepromWriteTime, AnEepromThatTakesLongerToArriveThanTheWatchdogIsStillRead) {
  const Model model = ATmega48();
  StartBus({LoaderFor(model)}, model, 100);
  transceiver.SetSignatureWait(1000ms);  // the query and its answer take 90 ms here
  ops.SetWatchDogInterval(1000ms);
  const Bytes eeprom = Pattern(256, 5);
  bus->WithDevice(model.Address, [&](LoaderDevice& d) { d.SetEeprom(eeprom); });

  ops.ReadEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(state.SourceLines, SavedHexLines(eeprom));
}

class SlowLine : public ScriptedFixture {
 protected:
  void SetUp() override { Start(ATmega328P()); }
};

// The watchdog starts when the block is handed to the line; on a slow line the block
// itself takes longer than the interval, and the device's answer still counts.
TEST_F(SlowLine, TheAnswerToABlockLongerOnTheLineThanTheWatchdogStillCounts) {
  device->SetCharacterTime(20ms);  // 102 characters: 2.04 s on the line
  ops.SetWatchDogInterval(200ms);  // with 4 ms per byte to write: 0.6 s without the line
  LoadSource(IntelHexLines(Pattern(100), false), false);
  ops.WriteEEPButtonClick();
  ASSERT_TRUE(WaitForFrames(2));
  device->Push(Frame(5, REPLY_REQUEST, 100));
  ASSERT_TRUE(WaitForBlockBytes(102));
  ProcessEventsFor(1300ms);
  ASSERT_EQ(shell.EndedCount(), 0) << shell.Status();
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
}

}  // namespace
