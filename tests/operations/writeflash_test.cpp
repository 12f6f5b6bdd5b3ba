// A flash write, frame by frame, against a scripted device.
#include "link/frames.h"
#include "operationsfixture.h"

namespace {

class WriteFlash : public ScriptedFixture {
 protected:
  void SetUp() override { Start(ATmega328P()); }

  // Starts a write of an image of length bytes and waits for the start command.
  Bytes StartWrite(std::size_t length) {
    const Bytes image = Pattern(length);
    LoadSource(IntelHexLines(image, true), true);
    const std::size_t before = device->Frames().size();
    ops.WriteFlashButtonClick();
    EXPECT_TRUE(WaitForFrames(before + 2));
    return image;
  }
  // The device asks for a page; returns the block the host answered with.
  Bytes Request(std::uint16_t page) {
    const std::size_t before = device->Written().size();
    device->Push(Frame(5, REPLY_REQUEST, page));
    EXPECT_TRUE(ProcessEventsUntil([&] { return device->Written().size() >= before + 130; }));
    const auto written = device->Written();
    Bytes block;
    for (std::size_t i = before; i < written.size(); ++i) {
      EXPECT_FALSE(written[i].NinthBit);
      block.push_back(written[i].Byte);
    }
    return block;
  }
};

TEST_F(WriteFlash, TheWireCarriesTheCommandAndEachRequestedPageWithItsChecksum) {
  const Bytes image = StartWrite(200);
  const auto written = device->Written();
  ASSERT_EQ(written.size(), 8u);
  const std::vector<std::pair<int, bool>> expected = {{0x05, true},  {0xFF, false}, {0x00, false},
                                                      {0x00, false}, {0x05, true},  {0xFE, false},
                                                      {0x00, false}, {0x01, false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(written[i].Byte, expected[i].first);
    EXPECT_EQ(written[i].NinthBit, expected[i].second);
  }
  EXPECT_FALSE(ops.Idle());

  EXPECT_EQ(Request(0), Block(Bytes(image.begin(), image.begin() + 128)));
  Bytes page1(image.begin() + 128, image.end());
  page1.resize(128, 0xFF);
  EXPECT_EQ(Request(1), Block(page1));
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));

  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(
      shell.Of("SetStatusText"),
      (std::vector<std::string>{"", "Request page#0", "Request page#1", "Complete successfully"}));
  EXPECT_EQ(shell.Of("SetProgressMaximum"), std::vector<std::string>{"2"});
  EXPECT_EQ(shell.Of("SetProgress"), (std::vector<std::string>{"0", "1", "2"}));
  const auto trace = shell.Trace();
  EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()),
            (std::vector<std::string>{"SetStatusText: Complete successfully", "Beep",
                                      "RestoreControls", "OperationEnded: Complete"}));
  EXPECT_EQ(shell.Progress(), 0);
  EXPECT_TRUE(shell.Controls().WriteFlash);
  EXPECT_TRUE(ops.Idle());
  EXPECT_EQ(transceiver.ActiveReceiver(), transceiver.DefaultReceiverPtr());
}

TEST_F(WriteFlash, TheStartCommandAnnouncesTheLastPageIndex) {
  struct Case {
    std::size_t length;
    int lastPage;
    int progressMaximum;
  };
  const Case cases[] = {{1, 0, 1}, {128, 0, 2}, {256, 1, 3}, {257, 2, 3}, {384, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::size_t before = device->Frames().size();
    LoadSource(IntelHexLines(Pattern(c.length), true), true);
    ops.WriteFlashButtonClick();
    ASSERT_TRUE(WaitForFrames(before + 2));
    const CommandFrame start = device->Frames().back();
    EXPECT_EQ(start.Command, CMD_WRITE_FLASH);
    EXPECT_EQ(start.Parameter, c.lastPage);
    EXPECT_EQ(shell.ProgressMaximum(), c.progressMaximum);
    ops.CancelButtonClick();
  }
}

TEST_F(WriteFlash, ThePageJustPastAnImageOfWholePagesIsServedAsErased) {
  StartWrite(3 * 128);
  for (std::uint16_t page = 0; page < 3; ++page) Request(page);
  EXPECT_EQ(Request(3), Block(Bytes(128, 0xFF)));
  EXPECT_EQ(shell.Progress(), 4);
  EXPECT_FALSE(ops.Idle());
}

TEST_F(WriteFlash, ThePageJustPastAFullFlashIsServedAsErased) {
  Model small = ATmega328P();
  small.FlashSize = 4 * 128;
  Identify(small);
  const Bytes image = StartWrite(4 * 128);
  EXPECT_EQ(device->Frames().back().Parameter, 3);
  for (std::uint16_t page = 0; page < 3; ++page) Request(page);
  EXPECT_EQ(Request(3), Block(Bytes(image.end() - 128, image.end())));
  EXPECT_EQ(Request(4), Block(Bytes(128, 0xFF)));
}

TEST_F(WriteFlash, ARequestPastTheImageIsRefusedWithTheOutOfRangeBox) {
  StartWrite(3 * 128);
  const std::size_t before = device->Written().size();
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, 4)));
  EXPECT_EQ(shell.Ended(), Outcome::OutOfRange);
  EXPECT_EQ(
      shell.Of("ShowError"),
      std::vector<std::string>{"Attempt of access out of limits\n of resolved address space."});
  EXPECT_EQ(shell.Status(), "Request page#4");
  EXPECT_EQ(device->Written().size(), before);
}

// A page block carries no page number: a request whose index was damaged on the line
// would have the device write the page served in the requested page's place. So the
// device gets page 0 first, then the page it had again (its block arrived damaged) or
// the next one; any other request ends the write as a protocol error, unserved.
TEST_F(WriteFlash, ARequestOutOfOrderIsAProtocolErrorAndNotServed) {
  struct Case {
    std::vector<std::uint16_t> served;
    std::uint16_t request;
  };
  const Case cases[] = {{{}, 1}, {{}, 2}, {{0}, 2}, {{0, 1}, 0}, {{0, 1, 2}, 1}, {{0, 0, 1}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.served.size() << " served, then " << c.request);
    StartWrite(300);
    for (const std::uint16_t page : c.served) Request(page);
    const std::size_t before = device->Written().size();
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, c.request)));
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{"SetStatusText: Request page#" + std::to_string(c.request),
                                        "ShowError: Error of the protocol of connection.",
                                        "RestoreControls", "OperationEnded: ProtocolError"}));
    EXPECT_EQ(device->Written().size(), before);
    EXPECT_TRUE(ops.Idle());
  }
}

TEST_F(WriteFlash, TheDevicesOwnOutOfRangeShowsTheBoxThenTheByteAddress) {
  struct Case {
    std::int32_t pageSize;
    std::uint16_t page;
    const char* status;
  };
  const Case cases[] = {{128, 3, "Try to request addr: 0180"},
                        {256, 600, "Try to request addr: 25800"},
                        {64, 2, "Try to request addr: 0080"},
                        {128, 0, "Try to request addr: 0000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Model model = ATmega328P();
    model.PageSize = c.pageSize;
    Identify(model);
    StartWrite(300);
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_OUT_OF_RANGE, c.page)));
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{
                  "ShowError: Attempt of access out of limits\n of resolved address space.",
                  std::string("SetStatusText: ") + c.status, "RestoreControls",
                  "OperationEnded: OutOfRange"}));
  }
}

TEST_F(WriteFlash, AWriteErrorShowsTheByteNumberThenTheDevicesBox) {
  struct Case {
    std::uint16_t byte;
    const char* status;
  };
  const Case cases[] = {{0x01A0, "Write error in byte: 01A0"},
                        {0, "Write error in byte: 0000"},
                        {0xBEEF, "Write error in byte: BEEF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    StartWrite(300);
    Request(0);
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_WRITE_ERROR, c.byte)));
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{std::string("SetStatusText: ") + c.status,
                                        "ShowError: ATmega328P write error.", "RestoreControls",
                                        "OperationEnded: WriteError"}));
  }
}

TEST_F(WriteFlash, AnyOtherReplyCodeIsAProtocolError) {
  for (const std::uint8_t code :
       {std::uint8_t{0x82}, REPLY_PAGE_FOLLOWS, REPLY_EEPROM_FOLLOWS, std::uint8_t{0x1E}}) {
    SCOPED_TRACE(int(code));
    StartWrite(300);
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(5, code, 0)));
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{"ShowError: Error of the protocol of connection.",
                                        "RestoreControls", "OperationEnded: ProtocolError"}));
  }
}

TEST_F(WriteFlash, ABlockThatCannotBeSentLosesTheDeviceAtOnce) {
  StartWrite(300);
  device->BreakAfterFrames(2);
  shell.ClearEvents();
  // The block goes at the parity already in force, so it is the write itself that fails;
  // the port reports that at once, as a line that failed, without waiting for the watchdog.
  device->Push(Frame(5, REPLY_REQUEST, 0));
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::PortError);
  EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{"Port test error."});
  EXPECT_EQ(shell.Lamp(), 2);
  EXPECT_FALSE(state.Connected);
  EXPECT_FALSE(shell.Controls().AnyOperation());
}

// A done reply counts only once the image's last page was sent; before that it is a
// write error that says how far the write got.
TEST_F(WriteFlash, ADoneBeforeTheLastPageWasSentIsAWriteError) {
  struct Case {
    std::vector<std::uint16_t> served;
    const char* status;
  };
  const Case cases[] = {
      {{}, "The device ended the write before page 0 of 3"},
      {{0}, "The device ended the write after page 0 of 3"},
      {{0, 1}, "The device ended the write after page 1 of 3"},
      {{0, 1, 2}, nullptr},
      {{0, 1, 2, 3}, nullptr},  // the page past an image of whole pages may follow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.served.size());
    StartWrite(c.served.size() == 4 ? 384 : 300);
    for (const std::uint16_t page : c.served) Request(page);
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
    if (c.status == nullptr) {
      EXPECT_EQ(shell.Ended(), Outcome::Complete);
      continue;
    }
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{std::string("SetStatusText: ") + c.status,
                                        "ShowError: ATmega328P write error.", "RestoreControls",
                                        "OperationEnded: WriteError"}));
  }
}

// A device stuck on one page gets it nine times (the first request and 8 repeats, as a
// read allows a page); the tenth request in a row ends the write and is not served.
TEST_F(WriteFlash, APageRequestedAgainMoreThan8TimesInARowEndsTheWrite) {
  StartWrite(300);
  for (int repeat = 0; repeat <= 7; ++repeat) Request(0);
  Request(1);  // the next page: the count starts again
  for (int repeat = 1; repeat <= 8; ++repeat) Request(1);
  const std::size_t sent = device->Written().size();
  shell.ClearEvents();
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, 1)));
  EXPECT_EQ(shell.Trace(),
            (std::vector<std::string>{"SetStatusText: Page#1 was requested again more than 8 times",
                                      "ShowError: ATmega328P write error.", "RestoreControls",
                                      "OperationEnded: WriteError"}));
  ProcessEventsFor(20ms);
  EXPECT_EQ(device->Written().size(), sent);
  EXPECT_TRUE(ops.Idle());
}

}  // namespace
