// Reading flash page by page against a scripted device: announcements, chunking,
// checksums and re-requests.
#include "link/frames.h"
#include "operationsfixture.h"
#include "transceiverpeek.h"

namespace {

// A small flash keeps the reads short: 4 pages of 16 bytes.
Model Small() {
  // Starts from the ATmega328P record, so whatever is not overwritten here, such as the signature
  // the device has to answer with, stays that of the real chip.
  Model model = ATmega328P();
  model.Name = "Small";
  model.FlashSize = 64;
  model.PageSize = 16;
  model.EepromSize = 32;
  return model;
}

class ReadFlash : public ScriptedFixture {
 protected:
  void SetUp() override { Start(Small()); }
  // Starts the read and waits for the request of page 0.
  void StartRead() {
    // Counted before the click because a test may call this several times. The two new frames are
    // the signature query and the request for page 0.
    const std::size_t before = device->Frames().size();
    ops.ReadFlashButtonClick();
    ASSERT_TRUE(WaitForFrames(before + 2));
    ASSERT_EQ(device->Frames().back().Command, CMD_READ_PAGE);
  }
};

TEST_F(ReadFlash, EachPageIsAnnouncedReadAndCheckedThenTheDataAreSaved) {
  const Bytes flash = Pattern(64);
  ServePages(flash);
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  const auto frames = device->Frames();
  // One signature query and 64 / 16 = 4 page requests. The query is frames[0], which is why page n
  // is looked up at 1 + n.
  ASSERT_EQ(frames.size(), 5u);
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(frames[1 + page].Command, CMD_READ_PAGE);
    EXPECT_EQ(frames[1 + page].Parameter, page);
  }
  EXPECT_EQ(shell.Of("SetProgressMaximum"), std::vector<std::string>{"4"});
  // Position 0 is set at the start, then one step follows per page up to the maximum of 4.
  EXPECT_EQ(shell.Of("SetProgress"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(shell.Of("SetStatusText"),
            (std::vector<std::string>{"", "Reading Flash...", "Complete successfully"}));
  EXPECT_EQ(state.SourceLines, SavedHexLines(flash, true));
  const auto trace = shell.Trace();
  // The order of the ending matters: the file dialog must be set up before the save, and
  // OperationEnded comes last, when the controls are already back.
  EXPECT_EQ(std::vector<std::string>(trace.end() - 6, trace.end()),
            (std::vector<std::string>{"SetStatusText: Complete successfully", "Beep",
                                      "SetSaveDialog: Flash data (.hex)|*.hex hex", "SaveReadData",
                                      "RestoreControls", "OperationEnded: Complete"}));
}

// Whatever chunks the line makes of each announcement and page, the read comes out
// the same.
TEST_F(ReadFlash, EveryCuttingOfFramesAndPagesReadsTheSameFlash) {
  const Bytes flash = Pattern(64);
  using Cuts = std::vector<std::size_t>;  // offsets into frame + block (22 bytes)
  struct Case {
    const char* name;
    Cuts cuts;
  };
  const Case cases[] = {
      {"frame and page in one chunk", {}},
      {"frame, then page", {4}},
      {"frame cut in two", {2, 4}},
      {"frame with the page's first bytes", {6}},
      {"page in pieces, checksum cut in two", {4, 10, 20, 21}},
      {"byte by byte", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also drops the outcome of the previous case, so the Complete checked below can only come
    // from this read.
    shell.ClearEvents();
    device->SetResponder([&](ScriptedDevice& d, const CommandFrame& frame) {
      if (frame.Command != CMD_READ_PAGE) return;
      const auto page = static_cast<std::size_t>(frame.Parameter);
      // Frame and block are joined into 22 bytes: 4 of the frame, 16 of data and 2 of checksum. A
      // cut at 4 therefore parts the announcement from the page, and a cut at 21 parts the two
      // checksum bytes.
      Bytes all = Frame(5, REPLY_PAGE_FOLLOWS, static_cast<std::uint16_t>(page));
      const Bytes block = Block(Bytes(flash.begin() + page * 16, flash.begin() + page * 16 + 16));
      all.insert(all.end(), block.begin(), block.end());
      std::size_t from = 0;
      // Cuts must ascend and stay below 22. With {2, 4} the loop pushes bytes 0-1 and 2-3, and the
      // push after it sends bytes 4-21; with no cuts that last push sends all 22 at once.
      for (const std::size_t cut : c.cuts) {
        d.Push(Bytes(all.begin() + from, all.begin() + cut));
        from = cut;
      }
      d.Push(Bytes(all.begin() + from, all.end()));
    });
    ops.ReadFlashButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::Complete);
    EXPECT_EQ(state.SourceLines, SavedHexLines(flash, true));
  }
}

TEST_F(ReadFlash, ASaveThatFailsEndsTheReadAsSaveFailedWithTheControlsBack) {
  ServePages(Pattern(64));
  // The recorder returns this from SaveReadData, so the read itself runs to its normal end and
  // only the last step fails.
  shell.SaveSucceeds = false;
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  const auto trace = shell.Trace();
  EXPECT_EQ(
      std::vector<std::string>(trace.end() - 3, trace.end()),
      (std::vector<std::string>{"SaveReadData", "RestoreControls", "OperationEnded: SaveFailed"}));
  EXPECT_EQ(shell.Status(), "Complete successfully");  // the data did arrive
  // A failed save must not leave the window locked: the read button is on again because the
  // connection still stands.
  EXPECT_TRUE(shell.Controls().ReadFlash);
}

TEST_F(ReadFlash, APageIsCollectedToItsLengthHoweverTheLineCutsIt) {
  const Bytes page0 = Pattern(16);
  const Bytes block = Block(page0);
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    bool accepted;
  };
  // Takes the half-open range from..to of the 18-byte block, so part(0, 16) is the page data and
  // part(16, 18) the checksum.
  const auto part = [&](std::size_t from, std::size_t to) {
    return Bytes(block.begin() + from, block.begin() + to);
  };
  Bytes extra = block;
  extra.push_back(0x00);
  // The expected length is 16 + 2 = 18 bytes. Pieces adding up to exactly 18 are accepted; the
  // last two cases reach 19, in one chunk or as 15 + 4, and are refused although their first 18
  // bytes are correct.
  const Case cases[] = {
      {"one chunk", {block}, true},
      {"three chunks", {part(0, 5), part(5, 12), part(12, 18)}, true},
      {"checksum alone", {part(0, 16), part(16, 18)}, true},
      {"one byte at a time up to the checksum",
       {part(0, 1), part(1, 2), part(2, 16), part(16, 18)},
       true},
      {"checksum cut in two", {part(0, 17), part(17, 18)}, true},
      {"one byte after the checksum", {extra}, false},
      {"data and checksum one byte short, then three",
       {part(0, 15), Bytes{block[15], block[16], block[17], 0x00}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartRead();
    ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_PAGE_FOLLOWS, 0)));
    // The announcement alone switches the transceiver to its data receiver. The chunks that follow
    // are then collected as page bytes instead of being parsed as frames.
    EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Data(transceiver));
    // Progress moves on with the announcement, before any byte of the page has come.
    EXPECT_EQ(shell.Progress(), 1);
    // Taken after the announcement and before the page, so one more frame means that the host has
    // reacted to the page itself.
    const std::size_t framesBefore = device->Frames().size();
    for (const auto& chunk : c.chunks) ASSERT_TRUE(PushAndProcess(chunk));
    if (c.accepted) {
      // Acceptance shows as the request for page 1. By then the image must hold the 16 data bytes
      // without the checksum.
      ASSERT_TRUE(WaitForFrames(framesBefore + 1));
      EXPECT_EQ(device->Frames().back().Parameter, 1);
      EXPECT_EQ(
          Bytes(state.ImageBuffer.Data(), state.ImageBuffer.Data() + state.ImageBuffer.Length()),
          page0);
      // Ends the read that now waits for page 1, so that the next case can start its own.
      ops.CancelButtonClick();
    } else {
      EXPECT_EQ(shell.Ended(), Outcome::ProtocolError);
      EXPECT_EQ(shell.Of("ShowError"),
                std::vector<std::string>{"Error of the protocol of connection."});
      // A page of the wrong length ends the read without another request, unlike a bad checksum,
      // which is asked for again.
      EXPECT_EQ(device->Frames().size(), framesBefore);
    }
    shell.ClearEvents();
  }
}

TEST_F(ReadFlash, AChunkThatLeavesThePageIncompleteKeepsTheWatchdogRunning) {
  StartRead();
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_PAGE_FOLLOWS, 0)));
  // Ten of the 18 expected bytes, so the page stays open.
  ASSERT_TRUE(PushAndProcess(Pattern(10)));
  EXPECT_FALSE(ops.Idle());
  // A four-byte chunk while data are received is data, not a reply frame.
  ASSERT_TRUE(PushAndProcess(Frame(5, REPLY_DONE, 0)));
  EXPECT_FALSE(ops.Idle());
  // The two texts are the empty one and "Reading Flash..."; a third would mean that the read had
  // ended.
  EXPECT_TRUE(shell.Of("SetStatusText").size() == 2u);
  // 10 + 4 = 14: the bytes of the reply frame were appended to the page.
  EXPECT_EQ(state.PageBuffer.Length(), 14u);
  ops.CancelButtonClick();
}

TEST_F(ReadFlash, AnnouncementsForAnotherPageOrOtherCodesAreProtocolErrors) {
  struct Case {
    const char* name;
    Bytes frame;
  };
  // All are well-formed frames. The first has the right code but names page 1 while page 0 was
  // requested, so both code and page number have to match.
  const Case cases[] = {
      {"another page", Frame(5, REPLY_PAGE_FOLLOWS, 1)},
      {"done", Frame(5, REPLY_DONE, 0)},
      {"request", Frame(5, REPLY_REQUEST, 0)},
      {"EEPROM follows", Frame(5, REPLY_EEPROM_FOLLOWS, 0)},
      {"write error", Frame(5, REPLY_WRITE_ERROR, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartRead();
    // Drops the events of the start, so the trace below holds just what the frame caused.
    shell.ClearEvents();
    ASSERT_TRUE(PushAndProcess(c.frame));
    EXPECT_EQ(shell.Trace(),
              (std::vector<std::string>{"ShowError: Error of the protocol of connection.",
                                        "RestoreControls", "OperationEnded: ProtocolError"}));
  }
}

TEST_F(ReadFlash, EveryNewPageHasItsEightReRequestsAgain) {
  const Bytes flash = Pattern(64);
  // Each pair is a page and how many bad checksums it gets before a good one, so every page takes
  // 1 + 8 = 9 reads. If the count were carried over from page 0, the first bad checksum of page 1
  // would already be the ninth.
  const auto server = ServePages(flash, {{0, 8}, {1, 8}, {2, 8}, {3, 8}});
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  for (int page = 0; page < 4; ++page) EXPECT_EQ(server->ReadsOf(page), 9) << page;
  EXPECT_EQ(state.SourceLines, SavedHexLines(flash, true));
}

TEST_F(ReadFlash, TheNinthBadChecksumOfAPageEndsTheRead) {
  // Page 2 is read once and re-requested eight times; the ninth bad checksum ends the operation,
  // so page 3 is never requested.
  const auto server = ServePages(Pattern(64), {{2, 9}});
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::ChecksumError);
  EXPECT_EQ(server->ReadsOf(2), 9);
  EXPECT_EQ(server->ReadsOf(3), 0);
  EXPECT_EQ(shell.Status(), "Page#2 check sum error");
  EXPECT_TRUE(shell.Of("SaveReadData").empty());
  // This failure is reported in the status text alone, without an error box.
  EXPECT_TRUE(shell.Of("ShowError").empty());
  // What was read stays in the image but is not saved; the file flags keep their values.
  EXPECT_EQ(state.ImageBuffer.Length(), 32u);
  EXPECT_TRUE(state.SourceLines.empty());
  EXPECT_FALSE(state.FlashFileLoaded);
}

TEST_F(ReadFlash, AFlashSizeThatIsNoWholeNumberOfPagesEndsAtTheFlashSize) {
  Model odd = Small();
  odd.FlashSize = 40;  // two and a half pages
  Identify(odd);
  // The device serves three full pages, 48 bytes, because the last page is also transferred whole.
  const Bytes flash = Pattern(48);
  const auto server = ServePages(flash);
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded(20s));
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(server->ReadsOf(2), 1);
  EXPECT_EQ(server->ReadsOf(3), 0);
  // 16 + 16 + 8 = 40: the second half of page 2 is dropped when it is added to the image.
  EXPECT_EQ(state.ImageBuffer.Length(), 40u);
  EXPECT_EQ(state.SourceLines, SavedHexLines(Bytes(flash.begin(), flash.begin() + 40), true));
  // 40 / 16 is rounded up to 3, so the half page has its own progress step.
  EXPECT_EQ(shell.ProgressMaximum(), 3);
}

}  // namespace
