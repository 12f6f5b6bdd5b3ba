// Writing and reading the EEPROM against a scripted device.
#include <QElapsedTimer>

#include "link/frames.h"
#include "operationsfixture.h"

namespace {

class Eeprom : public ScriptedFixture {
 protected:
  void SetUp() override { Start(ATmega328P()); }
  // Starts a write of an image and waits for the start command.
  Bytes StartWrite(std::size_t length) {
    const Bytes image = Pattern(length, 5);
    LoadSource(IntelHexLines(image, false), false);
    // Counted first because some tests start several writes on one device. Each start adds two
    // frames, the signature query and then the write command, so the command is the last frame
    // once both are in.
    const std::size_t before = device->Frames().size();
    ops.WriteEEPButtonClick();
    // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(WaitForFrames(before + 2));
    // Drops the events of the start, so that a test's trace begins with the reaction to the
    // device's reply.
    shell.ClearEvents();
    return image;
  }
};

TEST_F(Eeprom, ARequestForTheImageGetsTheWholeImage) {
  const Bytes image = StartWrite(100);
  // The start command announces the image length, and the device's request has to repeat it.
  EXPECT_EQ(device->Frames().back().Parameter, 100);
  device->Push(Frame(5, REPLY_REQUEST, 100));
  // 100 image bytes and the 2 checksum bytes.
  ASSERT_TRUE(WaitForBlockBytes(102));
  EXPECT_EQ(device->BytesAfterLastFrame(), Block(image));
  EXPECT_EQ(shell.Of("SetStatusText"), std::vector<std::string>{"Request to 100 bytes"});
  EXPECT_EQ(shell.Progress(), 3);
  // The device never reports the end here, so the write is still open and is cancelled before the
  // fixture goes away.
  ops.CancelButtonClick();
}

// A device asks for fewer bytes only when the start command's count was damaged on the
// line; served, it would take image bytes for its checksum, and a zero image passes
// that test: the write would end well with the EEPROM unwritten.
TEST_F(Eeprom, ARequestForFewerBytesThanTheImageIsAProtocolErrorAndNotServed) {
  // One byte short, far short and nothing at all. Each round can start a new write because the
  // error has ended the one before.
  for (const std::uint16_t count : {std::uint16_t{99}, std::uint16_t{10}, std::uint16_t{0}}) {
    SCOPED_TRACE(count);
    StartWrite(100);
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, count)));
    EXPECT_EQ(shell.Trace(), (std::vector<std::string>{
                                 "SetStatusText: Request to " + std::to_string(count) + " bytes",
                                 "ShowError: Error of the protocol of connection.",
                                 "RestoreControls", "OperationEnded: ProtocolError"}));
    // Nothing may follow the start command on the line, not even a part of the image.
    EXPECT_TRUE(device->BytesAfterLastFrame().empty());
  }
}

TEST_F(Eeprom, ARequestForMoreThanTheImageIsOutOfRange) {
  StartWrite(100);
  // One byte past the image is enough. Unlike a request that is too small, this ends as
  // OutOfRange, but again nothing is sent.
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, 101)));
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{
                "SetStatusText: Request to 101 bytes",
                "ShowError: Attempt of access out of limits\n of resolved address space.",
                "RestoreControls", "OperationEnded: OutOfRange"}));
  EXPECT_TRUE(device->BytesAfterLastFrame().empty());
}

TEST_F(Eeprom, TheDevicesOutOfRangeAndWriteErrorAreReportedWithTheirValues) {
  struct Case {
    Bytes frame;
    std::vector<std::string> trace;
  };
  // The count of an out-of-range reply is shown in decimal, the address of a write error as four
  // hex digits. A page announcement has no place in an EEPROM write and counts as a protocol
  // error. The order of status text and error box also differs between the cases and is part of
  // what is checked.
  const Case cases[] = {
      {Frame(5, REPLY_OUT_OF_RANGE, 300),
       {"ShowError: Attempt of access out of limits\n of resolved address space.",
        "SetStatusText: Try to request 300 bytes", "RestoreControls",
        "OperationEnded: OutOfRange"}},
      {Frame(5, REPLY_WRITE_ERROR, 0x01A0),
       {"SetStatusText: Write error in byte: 01A0", "ShowError: ATmega328P write error.",
        "RestoreControls", "OperationEnded: WriteError"}},
      {Frame(5, REPLY_PAGE_FOLLOWS, 0),
       {"ShowError: Error of the protocol of connection.", "RestoreControls",
        "OperationEnded: ProtocolError"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace.front());
    StartWrite(100);
    ASSERT_TRUE(PushAndProcess(c.frame));
    EXPECT_EQ(shell.Trace(), c.trace);
  }
}

TEST_F(Eeprom, ADoneBeforeTheImageWasSentIsAWriteError) {
  StartWrite(100);
  // The image has not left the host at this point, so the device's report of success cannot be
  // true and must not end the write as complete.
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_EQ(
      shell.Trace(),
      (std::vector<std::string>{
          "SetStatusText: The device ended the write before it asked for the data",
          "ShowError: ATmega328P write error.", "RestoreControls", "OperationEnded: WriteError"}));
}

TEST_F(Eeprom, TheImageRequestedAgainMoreThan8TimesInARowEndsTheWrite) {
  StartWrite(100);
  // Nine requests are served: the first one and eight repeats. The tenth is the ninth repeat and
  // ends the write.
  for (int request = 0; request < 9; ++request) {
    // The total is taken before each request because the host sends only blocks from here on; each
    // round must add another 102 bytes.
    const std::size_t before = device->Written().size();
    device->Push(Frame(5, REPLY_REQUEST, 100));
    ASSERT_TRUE(ProcessEventsUntil([&] { return device->Written().size() >= before + 102; }));
  }
  shell.ClearEvents();
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, 100)));
  // The status is set again after the error box, now with the note that the data were sent but the
  // write did not end, so the device may hold part of the image.
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{
                "SetStatusText: The EEPROM data were requested again more than 8 times",
                "ShowError: ATmega328P write error.",
                "SetStatusText: The EEPROM data were requested again more than 8 times (partial "
                "image: the EEPROM data were sent, the write did not end)",
                "RestoreControls", "OperationEnded: WriteError"}));
}

TEST_F(Eeprom, DoneShowsFullProgressAndReportsCompletion200msLater) {
  // The smallest image: its block is 1 data byte and 2 checksum bytes.
  StartWrite(1);
  EXPECT_EQ(device->Frames().back().Parameter, 1);
  device->Push(Frame(5, REPLY_REQUEST, 1));
  ASSERT_TRUE(WaitForBlockBytes(3));
  shell.ClearEvents();
  QElapsedTimer clock;
  // Started before the reply is pushed, so the measured time can only be longer than the pause
  // itself; only a lower bound is checked.
  clock.start();
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_GE(clock.elapsed(), 200);
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{"SetProgress: 4", "SetStatusText: Complete successfully",
                                      "Beep", "RestoreControls", "OperationEnded: Complete"}));
}

TEST_F(Eeprom, TheProgressOfAWriteRunsThroughItsFourSteps) {
  // Started by hand and not through StartWrite, which clears the events and would lose the maximum
  // and the first steps.
  LoadSource(IntelHexLines(Pattern(10), false), false);
  ops.WriteEEPButtonClick();
  ASSERT_TRUE(WaitForFrames(2));
  device->Push(Frame(5, REPLY_REQUEST, 10));
  ASSERT_TRUE(WaitForBlockBytes(12));
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_EQ(shell.Of("SetProgressMaximum"), std::vector<std::string>{"4"});
  EXPECT_EQ(shell.Of("SetProgress"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  // The bar is back at 0 although the last recorded step is 4: the reset at the end does not
  // appear as a SetProgress event.
  EXPECT_EQ(shell.Progress(), 0);
}

TEST_F(Eeprom, AReadCollectsTheChunksChecksTheSumOnceAndSaves) {
  const Bytes eeprom = Pattern(1024, 8);
  const Bytes block = Block(eeprom);
  // The block of 1026 bytes arrives as 500 and 526, so the second chunk holds data and checksum
  // together and the split matches no boundary of the content.
  ServeEeprom({Bytes(block.begin(), block.begin() + 500), Bytes(block.begin() + 500, block.end())});
  ops.ReadEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(device->Frames().back().Command, CMD_READ_EEPROM);
  EXPECT_EQ(device->Frames().back().Parameter, 0);
  // The steps follow the stages of the read, not the number of chunks.
  EXPECT_EQ(shell.Of("SetProgress"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  // The data just read, without the checksum, replace the source as hex lines.
  EXPECT_EQ(state.SourceLines, SavedHexLines(eeprom, false));
}

TEST_F(Eeprom, AReadWhoseDataOverrunOrWhoseAnnouncementIsWrongIsAProtocolError) {
  struct Case {
    const char* name;
    Bytes announcement;
    std::vector<Bytes> chunks;
    std::vector<std::string> progress;
  };
  // A correct block of 1026 bytes with one more after it. Data and checksum are right, so only the
  // length can give the error away.
  Bytes overrun = Block(Pattern(1024));
  overrun.push_back(0);
  // The overrun comes after a valid announcement and gets through all the steps; the wrong code
  // stops the read at step 2, before any data are taken.
  const Case cases[] = {
      {"one byte too many",
       Frame(5, REPLY_EEPROM_FOLLOWS, 0),
       {overrun},
       {"0", "1", "2", "3", "4"}},
      {"another code", Frame(5, REPLY_PAGE_FOLLOWS, 0), {}, {"0", "1", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases run on the same device, so the two frames of each read are counted from here.
    const std::size_t before = device->Frames().size();
    ops.ReadEEPButtonClick();
    ASSERT_TRUE(WaitForFrames(before + 2));
    ASSERT_EQ(device->Frames().back().Command, CMD_READ_EEPROM);
    ASSERT_TRUE(PushAndProcess(c.announcement));
    for (const auto& chunk : c.chunks) ASSERT_TRUE(PushAndProcess(chunk));
    EXPECT_EQ(shell.Ended(), Outcome::ProtocolError);
    EXPECT_EQ(shell.Of("ShowError"),
              std::vector<std::string>{"Error of the protocol of connection."});
    EXPECT_EQ(shell.Of("SetProgress"), c.progress);
    // Otherwise the errors and steps of this case would be counted with those of the next.
    shell.ClearEvents();
  }
}

}  // namespace
