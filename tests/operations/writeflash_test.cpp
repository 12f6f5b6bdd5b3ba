// A flash write, frame by frame, against a scripted device.
#include <algorithm>
#include <functional>

#include "link/frames.h"
#include "operationsfixture.h"
#include "transceiverpeek.h"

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
  EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Default(transceiver));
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

// The device chooses the order: a loader that writes page 0 last (so that a reset in the
// middle leaves it in control) or goes back to a page is served like one that counts up.
TEST_F(WriteFlash, AnyPageOfTheImageIsServedInAnyOrder) {
  const std::vector<std::vector<std::uint16_t>> orders = {
      {2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 2, 1}, {1, 0, 1, 2, 0}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::PrintToString(order));
    const Bytes image = StartWrite(300);
    Bytes padded = image;
    padded.resize(384, 0xFF);
    for (const std::uint16_t page : order) {
      const auto begin = padded.begin() + page * 128;
      EXPECT_EQ(Request(page), Block(Bytes(begin, begin + 128)));
      EXPECT_FALSE(ops.Idle());
    }
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
    EXPECT_EQ(shell.Ended(), Outcome::Complete);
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
              (std::vector<std::string>{
                  std::string("SetStatusText: ") + c.status, "ShowError: ATmega328P write error.",
                  std::string("SetStatusText: ") + c.status + " (partial image: page 0 of 3 sent)",
                  "RestoreControls", "OperationEnded: WriteError"}));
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

// A done reply counts only once every page of the image was sent at least once, in
// whatever order; before that it is a write error that names the pages not sent.
TEST_F(WriteFlash, ADoneBeforeEveryPageWasSentIsAWriteError) {
  struct Case {
    std::vector<std::uint16_t> served;
    const char* status;
    const char* partial;  // what the node now holds
  };
  const Case cases[] = {
      {{}, "The device ended the write with pages 0-2 of 3 not sent", nullptr},
      {{0}, "The device ended the write with pages 1-2 of 3 not sent", "page 0 of 3 sent"},
      {{0, 1}, "The device ended the write with page 2 of 3 not sent", "pages 0-1 of 3 sent"},
      {{2}, "The device ended the write with pages 0-1 of 3 not sent", "page 2 of 3 sent"},
      {{0, 2, 2}, "The device ended the write with page 1 of 3 not sent", "pages 0, 2 of 3 sent"},
      {{2, 1, 0}, nullptr, nullptr},
      {{0, 1, 2}, nullptr, nullptr},
      {{0, 1, 2, 3}, nullptr, nullptr},  // the page past an image of whole pages may follow
      {{3, 1, 0, 2}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.served));
    StartWrite(std::find(c.served.begin(), c.served.end(), 3) != c.served.end() ? 384 : 300);
    for (const std::uint16_t page : c.served) Request(page);
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
    if (c.status == nullptr) {
      EXPECT_EQ(shell.Ended(), Outcome::Complete);
      continue;
    }
    std::vector<std::string> expected = {std::string("SetStatusText: ") + c.status,
                                         "ShowError: ATmega328P write error."};
    if (c.partial != nullptr) {
      expected.push_back(std::string("SetStatusText: ") + c.status +
                         " (partial image: " + c.partial + ")");
    }
    expected.insert(expected.end(), {"RestoreControls", "OperationEnded: WriteError"});
    EXPECT_EQ(shell.Trace(), expected);
  }
}

// A device stuck on a page gets it nine times in all (the first request and 8 repeats, as
// a read allows a page), in a row or between other pages; its tenth request ends the
// write and is not served, so a device going back and forth cannot keep the write alive.
TEST_F(WriteFlash, APageRequestedAgainMoreThan8TimesEndsTheWrite) {
  struct Case {
    std::vector<std::uint16_t> served;
    std::uint16_t last;
  };
  std::vector<std::uint16_t> inARow(8, 0);
  inARow.insert(inARow.end(), 9, 1);
  std::vector<std::uint16_t> backAndForth;
  for (int i = 0; i < 9; ++i) backAndForth.insert(backAndForth.end(), {0, 1});
  for (const Case& c : {Case{inARow, 1}, Case{backAndForth, 0}}) {
    SCOPED_TRACE(c.last);
    StartWrite(300);
    for (const std::uint16_t page : c.served) Request(page);
    const std::size_t sent = device->Written().size();
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_REQUEST, c.last)));
    const std::string status =
        "SetStatusText: Page#" + std::to_string(c.last) + " was requested again more than 8 times";
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{status, "ShowError: ATmega328P write error.",
                                        status + " (partial image: pages 0-1 of 3 sent)",
                                        "RestoreControls", "OperationEnded: WriteError"}));
    ProcessEventsFor(20ms);
    EXPECT_EQ(device->Written().size(), sent);
    EXPECT_TRUE(ops.Idle());
  }
}

// A write that ends in any other way after pages went out leaves the node with a
// partial image: the result says so and which pages were sent, and the status text
// that ended the write names it.
TEST_F(WriteFlash, AWriteThatEndsBadlyAfterPagesWentOutLeavesAPartialImage) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> served;
    std::function<void()> end;
    Outcome outcome;
    std::string status;
    std::vector<PageSpan> sent;
  };
  const auto reply = [this](std::uint8_t code, std::uint16_t parameter) {
    return [this, code, parameter] { ASSERT_TRUE(PushAndProcess(Frame(5, code, parameter))); };
  };
  const auto cancel = [this] { ops.CancelButtonClick(); };
  const Case cases[] = {
      {"cancel",
       {2, 0},
       cancel,
       Outcome::Cancelled,
       "Cancelled... (partial image: pages 0, 2 of 3 sent)",
       {{0, 0}, {2, 2}}},
      {"cancel before a page", {}, cancel, Outcome::Cancelled, "Cancelled...", {}},
      {"write error",
       {0, 1},
       reply(REPLY_WRITE_ERROR, 0x80),
       Outcome::WriteError,
       "Write error in byte: 0080 (partial image: pages 0-1 of 3 sent)",
       {{0, 1}}},
      {"protocol error",
       {0},
       reply(0x82, 0),
       Outcome::ProtocolError,
       "Request page#0 (partial image: page 0 of 3 sent)",
       {{0, 0}}},
      {"done too early",
       {1},
       reply(REPLY_DONE, 0),
       Outcome::WriteError,
       "The device ended the write with pages 0, 2 of 3 not sent (partial image: page 1 of 3 "
       "sent)",
       {{1, 1}}},
      {"complete",
       {0, 1, 2},
       reply(REPLY_DONE, 0),
       Outcome::Complete,
       "Complete successfully",
       {{0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWrite(300);
    for (const std::uint16_t page : c.served) Request(page);
    c.end();
    EXPECT_EQ(shell.Ended(), c.outcome);
    EXPECT_EQ(shell.Status(), c.status);
    const OperationResult& result = ops.LastResult();
    EXPECT_EQ(result.End, c.outcome);
    EXPECT_EQ(result.PartialImage, c.outcome != Outcome::Complete && !c.sent.empty());
    EXPECT_EQ(result.ImagePages, 3u);
    EXPECT_EQ(result.PagesSent, c.sent);
    EXPECT_EQ(result.BlocksSent, static_cast<int>(c.served.size()));
  }
}

// A device that asks for a page it already had is served again; each such request is
// counted in the result and named in the verbose output.
TEST_F(WriteFlash, RepeatedRequestsAreCountedAndNamed) {
  StartWrite(300);
  for (const int page : {0, 0, 1, 2, 1, 0}) Request(static_cast<std::uint16_t>(page));
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(ops.LastResult().RepeatedRequests, 3);
  EXPECT_EQ(shell.Of("ShowDetail"),
            (std::vector<std::string>{"Page#0 was requested again (request 2 of at most 9)",
                                      "Page#1 was requested again (request 2 of at most 9)",
                                      "Page#0 was requested again (request 3 of at most 9)"}));
  EXPECT_FALSE(ops.LastResult().PartialImage);

  // The next operation starts with a clean result.
  StartWrite(300);
  EXPECT_EQ(ops.LastResult().RepeatedRequests, 0);
  EXPECT_TRUE(ops.LastResult().PagesSent.empty());
  ops.CancelButtonClick();
}

}  // namespace
