// What the starters do before and at the start of an exchange: the source checks, the
// questions, the signature check and the start command.
#include "link/frames.h"
#include "operationkind.h"
#include "operationsfixture.h"
#include "transceiverpeek.h"

namespace {

// Thirteen blanks that the warning holds between "which aren't" and the name of the memory. The
// tests compare the question as a whole, so their number matters.
const std::string Blanks13(13, ' ');

// A scripted ATmega328P stands behind the tests: 32768 bytes of flash in 256 pages of 128 bytes,
// and 1024 bytes of EEPROM. The size limits, page numbers and progress maximum expected below
// follow from these figures.
class Starters : public ScriptedFixture {
 protected:
  void SetUp() override { Start(ATmega328P()); }
  // A file the operation accepts.
  void LoadGoodSource(Operation operation) {
    // The segment record is present for flash and absent for EEPROM, so the file agrees with the
    // operation and a write raises no warning. 300 bytes reach into page 2 (bytes 256 to 383),
    // which is where the start parameter 2 of WriteFlash comes from.
    LoadSource(
        IsFlash(operation) ? IntelHexLines(Pattern(300), true) : IntelHexLines(Pattern(100), false),
        IsFlash(operation));
  }
};

// The warning comes only from the file's own evidence of the other memory: the segment
// record as its first line says flash, a name ending in .eep (any letter case) says
// EEPROM. Its default answer is No; the plain confirmation keeps Yes.
TEST_F(Starters, EachWriteWarnsOnlyWhenTheFileItselfPointsAtTheOtherMemory) {
  const std::string notFlash = "Possibly the source file contains data\n which aren't" + Blanks13 +
                               "the Flash data.\n Do you want to continue?";
  const std::string notEeprom = "Possibly the source file contains data\n which aren't" + Blanks13 +
                                "the EEPROM data.\n Do you want to continue?";
  const std::string flashQuestion = "Do you really want to rewrite firmware to device?";
  const std::string eepromQuestion = "Do you really want to rewrite\n EEPROM data to device?";
  // A source and the question it must raise. kind is the event name the shell records for the box,
  // so checking it also checks which answer is the default.
  struct Case {
    Operation operation;
    bool segmentRecord;
    const char* name;
    std::string kind;
    std::string question;
  };
  const Case cases[] = {
      {Operation::WriteFlash, true, "main.hex", "AskYesNo", flashQuestion},
      {Operation::WriteFlash, false, "main.hex", "AskYesNo", flashQuestion},  // avr-objcopy's
      {Operation::WriteFlash, false, "firmware", "AskYesNo", flashQuestion},
      {Operation::WriteFlash, false, "", "AskYesNo", flashQuestion},  // data just read
      {Operation::WriteFlash, false, "settings.eep", "AskYesNoDefaultNo", notFlash},
      {Operation::WriteFlash, true, "/home/a/SETTINGS.EEP", "AskYesNoDefaultNo", notFlash},
      {Operation::WriteFlash, false, "x.Eep", "AskYesNoDefaultNo", notFlash},
      {Operation::WriteFlash, false, "x.eep.hex", "AskYesNo", flashQuestion},  // avra's EEPROM
      {Operation::WriteEEP, false, "settings.eep", "AskYesNo", eepromQuestion},
      {Operation::WriteEEP, false, "x.eep.hex", "AskYesNo", eepromQuestion},
      {Operation::WriteEEP, false, "main.hex", "AskYesNo", eepromQuestion},
      {Operation::WriteEEP, true, "main.hex", "AskYesNoDefaultNo", notEeprom},
      {Operation::WriteEEP, true, "settings.eep", "AskYesNoDefaultNo", notEeprom},
  };
  for (const auto& c : cases) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(OperationName(c.operation)) +
                   (c.segmentRecord ? ", segment record, " : ", ") + c.name +
                   (yes ? ", Yes" : ", No"));
      // One device serves all the passes and its frames add up, so each pass counts from its own
      // starting number.
      const std::size_t framesBefore = device->Frames().size();
      LoadSource(IntelHexLines(Pattern(100), c.segmentRecord), c.operation == Operation::WriteFlash,
                 c.name);
      shell.Answers = {yes};
      Click(ops, c.operation);
      EXPECT_EQ(shell.Of(c.kind), std::vector<std::string>{c.question});
      if (yes) {
        // Yes leads to two frames: the signature query, then the start command.
        ASSERT_TRUE(WaitForFrames(framesBefore + 2));
        EXPECT_EQ(shell.Of("DisableCommands").size(), 1u);
        // The operation is still running here; cancelling ends it, so that the next pass can start
        // its own.
        ops.CancelButtonClick();
        EXPECT_EQ(shell.Ended(), Outcome::Cancelled);
      } else {
        // Comparing the whole trace shows what No must not cause: there is no DisableCommands
        // between the question and the end.
        EXPECT_EQ(shell.Trace(), (std::vector<std::string>{c.kind + ": " + c.question,
                                                           "OperationEnded: Declined"}));
        // The event loop runs for a moment before the count is compared, so that a frame sent late
        // would be noticed too.
        ProcessEventsFor(20ms);
        EXPECT_EQ(device->Frames().size(), framesBefore);
        EXPECT_TRUE(shell.Controls().WriteFlash || shell.Controls().WriteEEP);
      }
    }
  }
}

TEST_F(Starters, ASourceThatIsNoHexOrTooBigStopsBeforeAnythingIsDisabledOrSent) {
  struct Case {
    const char* name;
    Operation operation;
    TextLines source;
    Outcome outcome;
    std::string box;
  };
  const std::string tooBig = "Source file contains data which too big for ATmega328P";
  // Data past the memory in a record before the last, which ends inside it.
  const TextLines pastTheFlash = {":020000020000FC", ":01800000116E", ":0100000000FF",
                                  ":00000001FF"};
  // 0x400 is 1024, one past the last EEPROM address 1023, while the last data record ends at
  // address 1. A size check that looked only at the last record would accept this file.
  const TextLines pastTheEeprom = {":0104000011EA", ":0100000000FF", ":00000001FF"};
  const Case cases[] = {
      {"no HEX",
       Operation::WriteFlash,
       {":020000020000FC", "hello"},
       Outcome::SourceFormatError,
       "Source file format error.\nLine 2: not an Intel HEX record"},
      {"no data",
       Operation::WriteFlash,
       {":00000001FF"},
       Outcome::SourceFormatError,
       "Source file format error.\nThe file holds no data"},
      {"no HEX",
       Operation::WriteEEP,
       {":10000000GG"},
       Outcome::SourceFormatError,
       "Source file format error.\nLine 1: not a hexadecimal digit"},
      {"no HEX",
       Operation::VerifyFlash,
       {""},
       Outcome::SourceFormatError,
       "Source file format error.\nLine 1: empty line"},
      {"32769 bytes", Operation::WriteFlash, IntelHexLines(Pattern(32769), true),
       Outcome::SourceTooBig, tooBig},
      {"1025 bytes", Operation::WriteEEP, IntelHexLines(Pattern(1025), false),
       Outcome::SourceTooBig, tooBig},
      {"32769 bytes", Operation::VerifyFlash, IntelHexLines(Pattern(32769), true),
       Outcome::SourceTooBig, tooBig},
      {"a byte at 0x8000, then one at 0", Operation::WriteFlash, pastTheFlash,
       Outcome::SourceTooBig, tooBig},
      {"a byte at 0x8000, then one at 0", Operation::VerifyFlash, pastTheFlash,
       Outcome::SourceTooBig, tooBig},
      {"a byte at 0x400, then one at 0", Operation::WriteEEP, pastTheEeprom, Outcome::SourceTooBig,
       tooBig},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + OperationName(c.operation));
    LoadSource(c.source, IsFlash(c.operation));
    Click(ops, c.operation);
    // The error box and the end are the only two events, so the refusal comes before any question
    // and before the commands are disabled.
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{"ShowError: " + c.box, std::string("OperationEnded: ") +
                                                                   OutcomeLabel(c.outcome)}));
    EXPECT_TRUE(shell.Controls().OpenFile);
    // The trace is compared whole in each pass, so the events of this one must not stay in it.
    shell.ClearEvents();
  }
  // One wait covers all the cases: the device is new to this test, so a frame from any of them
  // would show here.
  ProcessEventsFor(20ms);
  EXPECT_TRUE(device->Frames().empty());
}

TEST_F(Starters, AnImageOfExactlyTheMemorySizeIsAccepted) {
  LoadSource(IntelHexLines(Pattern(1024), false), false);
  ops.WriteEEPButtonClick();
  // Frame 0 is the signature query and frame 1 the start command, whose parameter for an EEPROM
  // write is the number of bytes.
  ASSERT_TRUE(WaitForFrames(2));
  EXPECT_EQ(device->Frames()[1].Command, CMD_WRITE_EEPROM);
  EXPECT_EQ(device->Frames()[1].Parameter, 1024);
  ops.CancelButtonClick();
}

TEST_F(Starters, EveryOperationAsksForTheSignatureFirstAndStartsWaitingAfterItsCommand) {
  struct Case {
    Operation operation;
    std::uint8_t command;
    std::int32_t parameter;
  };
  const Case cases[] = {
      {Operation::WriteFlash, CMD_WRITE_FLASH, 2}, {Operation::WriteEEP, CMD_WRITE_EEPROM, 100},
      {Operation::ReadFlash, CMD_READ_PAGE, 0},    {Operation::ReadEEP, CMD_READ_EEPROM, 0},
      {Operation::VerifyFlash, CMD_READ_PAGE, 0},  {Operation::VerifyEEP, CMD_READ_EEPROM, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(OperationName(c.operation));
    // Earlier passes have left their frames in the device; the query of this pass is at index
    // before and its start command at before + 1.
    const std::size_t before = device->Frames().size();
    LoadGoodSource(c.operation);
    Click(ops, c.operation);
    ASSERT_TRUE(WaitForFrames(before + 2));
    const auto frames = device->Frames();
    EXPECT_EQ(frames[before].Command, CMD_SIGNATURE);
    EXPECT_EQ(frames[before].Address, 5);
    EXPECT_EQ(frames[before + 1].Address, 5);
    EXPECT_EQ(frames[before + 1].Command, c.command);
    EXPECT_EQ(frames[before + 1].Parameter, c.parameter);
    // With the command sent and no reply handled yet, the operation must count as running: the
    // commands were disabled once and nothing has restored them.
    EXPECT_FALSE(ops.Idle());
    EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Frame(transceiver));
    EXPECT_EQ(shell.Of("DisableCommands").size(), 1u);
    EXPECT_TRUE(shell.Of("RestoreControls").empty());
    ops.CancelButtonClick();
    shell.ClearEvents();
  }
}

TEST_F(Starters, AStartCommandThatCannotBeSentLosesTheDeviceWithTheControlsLeftDisabled) {
  for (const Operation operation : AllOperations) {
    SCOPED_TRACE(OperationName(operation));
    // The previous pass ended with the device lost and Connected false, so each operation needs a
    // fresh start.
    Start(ATmega328P());
    LoadGoodSource(operation);
    // The signature query still gets through; the second frame, the start command, is the one that
    // fails.
    device->BreakAfterFrames(1);
    Click(ops, operation);
    // The start command goes out only after the signature has been answered, which takes the event
    // loop, so the failure arrives after the click has returned.
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::PortError);
    EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{"Port test error."});
    EXPECT_EQ(shell.Lamp(), 2);
    EXPECT_FALSE(state.Connected);
    EXPECT_TRUE(ControlsLeftDisabled());
    EXPECT_EQ(shell.Trace().back(), "OperationEnded: PortError");
  }
}

TEST_F(Starters, ASignatureQueryThatCannotBeSentLosesTheDeviceWithAPortError) {
  LoadGoodSource(Operation::ReadFlash);
  device->BreakAfterFrames(0);
  ops.ReadFlashButtonClick();
  // No event loop runs between the click and this check: a query that fails to go out ends the
  // operation inside the click. The maximum of 256 is the page count, 32768 / 128. RestoreControls
  // is missing from the trace because a lost device leaves the commands disabled.
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{"SetProgressMaximum: 256", "SetProgress: 0", "SetStatusText",
                                      "DisableCommands", "ShowError: Port test error.",
                                      "SetLamp: 2", "OperationEnded: PortError"}));
  EXPECT_FALSE(state.Connected);
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(Starters, APageRequestThatCannotBeSentMidwayLosesTheDeviceWithTheControlsLeftDisabled) {
  ServePages(Pattern(32768));
  device->BreakAfterFrames(3);  // the query, pages 0 and 1; page 2 cannot be asked for
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::PortError);
  EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{"Port test error."});
  EXPECT_FALSE(state.Connected);
  EXPECT_TRUE(ControlsLeftDisabled());
  EXPECT_EQ(shell.Progress(), 2);  // the bar keeps its position
}

TEST_F(Starters, ADeviceThatNoLongerAnswersIsLostAfterFourQueries) {
  device->SetAnswerSignature(false);
  LoadSource(IntelHexLines(Pattern(300), true), true);
  ops.WriteFlashButtonClick();
  // The end is already there when the click returns, so the four queries and their waits all
  // happen within it. Four frames in total also mean that no start command followed the unanswered
  // queries.
  EXPECT_EQ(shell.Ended(), Outcome::DeviceNotFound);
  EXPECT_EQ(device->Frames().size(), 4u);
  EXPECT_EQ(shell.Trace().back(), "OperationEnded: DeviceNotFound");
  EXPECT_EQ(shell.Of("SetLamp"), std::vector<std::string>{"2"});
  EXPECT_TRUE(ControlsLeftDisabled());
}

}  // namespace
