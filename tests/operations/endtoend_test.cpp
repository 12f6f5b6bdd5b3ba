// Whole operations against the simulated loader: what lands in device memory, what
// comes back, what the user sees.
#include <algorithm>

#include "link/frames.h"
#include "operationsfixture.h"

namespace {

class EndToEnd : public SimFixture {};

TEST_F(EndToEnd, FlashWriteThenReadGivesBackTheFileInMemoryAndInTheSavedHex) {
  const Model model = ATmega48();
  StartBus({LoaderFor(model)}, model);
  const Bytes file = Pattern(1000);  // 15 full pages and part of a 16th
  LoadSource(IntelHexLines(file, true), true);

  ops.WriteFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(shell.Of("AskYesNo"),
            std::vector<std::string>{"Do you really want to rewrite firmware to device?"});
  EXPECT_EQ(shell.Status(), "Complete successfully");
  EXPECT_EQ(shell.Of("Beep").size(), 1u);
  EXPECT_TRUE(shell.Of("ShowError").empty());
  EXPECT_EQ(shell.ProgressMaximum(), 1000 / 64 + 1);
  const Bytes flash = bus->Flash(model.Address);
  EXPECT_EQ(flash, Erased(file, 4096));
  EXPECT_EQ(bus->Counters(model.Address).PageRequests.size(), 16u);

  shell.ClearEvents();
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(Bytes(state.ImageBuffer.Data(), state.ImageBuffer.Data() + state.ImageBuffer.Length()),
            flash);
  EXPECT_EQ(shell.SavedLines(), SavedHexLines(flash, true));
  EXPECT_EQ(state.SourceLines, SavedHexLines(flash, true));
  EXPECT_EQ(shell.Of("SetSaveDialog"), std::vector<std::string>{"Flash data (.hex)|*.hex hex"});
  EXPECT_TRUE(state.FlashFileLoaded);
  EXPECT_FALSE(state.EepromFileLoaded);
  // The data just read are the source: flash Write and Verify on, EEPROM's off.
  EXPECT_TRUE(shell.Controls().WriteFlash && shell.Controls().VerifyFlash &&
              shell.Controls().ReadFlash);
  EXPECT_FALSE(shell.Controls().WriteEEP || shell.Controls().VerifyEEP);
  EXPECT_EQ(shell.Progress(), 0);
  EXPECT_EQ(shell.ProgressMaximum(), 4096 / 64);
  const auto trace = shell.Trace();
  EXPECT_EQ(trace.back(), "OperationEnded: Complete");
  EXPECT_EQ(trace[trace.size() - 3], "SaveReadData");
}

// Loaders that ask for the pages down from the last one, or with page 0 last, are
// written and verified like one that counts up.
TEST_F(EndToEnd, AFlashWriteInTheLoadersOwnPageOrderLandsAndVerifies) {
  const Model model = ATmega48();
  const Bytes file = Pattern(1000);
  for (const PageOrder order : {PageOrder::Descending, PageOrder::ZeroLast}) {
    SCOPED_TRACE(static_cast<int>(order));
    LoaderSetup loader = LoaderFor(model);
    loader.Faults.Order = order;
    StartBus({loader}, model);
    LoadSource(IntelHexLines(file, true), true);
    ops.WriteFlashButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::Complete) << shell.Status();
    EXPECT_EQ(bus->Flash(model.Address), Erased(file, 4096));
    const auto requests = shell.Of("SetStatusText");
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[1], order == PageOrder::Descending ? "Request page#15" : "Request page#1");
    EXPECT_EQ(requests[requests.size() - 2], "Request page#0");
    shell.ClearEvents();
    ops.VerifyFlashButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::Complete) << shell.Status();
  }
}

TEST_F(EndToEnd, EepromWriteThenReadGivesBackTheFile) {
  const Model model = ATmega48();
  StartBus({LoaderFor(model)}, model);
  const Bytes file = Pattern(200, 7);
  LoadSource(IntelHexLines(file, false), false);

  ops.WriteEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(shell.Of("AskYesNo"),
            std::vector<std::string>{"Do you really want to rewrite\n EEPROM data to device?"});
  EXPECT_EQ(shell.Of("SetStatusText"),
            (std::vector<std::string>{"", "Request to 200 bytes", "Complete successfully"}));
  EXPECT_EQ(shell.Of("SetProgress"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(bus->Eeprom(model.Address), Erased(file, 256));

  shell.ClearEvents();
  ops.ReadEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(shell.Of("SetProgress"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(state.SourceLines, SavedHexLines(Erased(file, 256), false));
  EXPECT_EQ(shell.Of("SetSaveDialog"), std::vector<std::string>{"EEPROM data (.eep)|*.eep eep"});
  EXPECT_FALSE(state.FlashFileLoaded);
  EXPECT_TRUE(state.EepromFileLoaded);
  EXPECT_FALSE(shell.Controls().WriteFlash || shell.Controls().VerifyFlash);
  EXPECT_TRUE(shell.Controls().WriteEEP && shell.Controls().VerifyEEP);
}

TEST_F(EndToEnd, FlashVerifyPassesOnEqualDataAndReadsOnlyThePagesTheFileCovers) {
  struct Case {
    std::size_t length;
    std::map<int, int> reads;
  };
  const Case cases[] = {{300, {{0, 1}, {1, 1}, {2, 1}}}, {256, {{0, 1}, {1, 1}}}, {1, {{0, 1}}}};
  const Model model = ATmega328P();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    LoaderSetup loader = LoaderFor(model);
    const Bytes file = Pattern(c.length);
    loader.Flash = file;
    StartBus({loader}, model);
    LoadSource(IntelHexLines(file, true), true);

    ops.VerifyFlashButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::Complete);
    EXPECT_TRUE(shell.Of("AskYesNo").empty());
    EXPECT_EQ(shell.Of("SetStatusText"),
              (std::vector<std::string>{"", "Flash verification...", "Complete successfully"}));
    EXPECT_EQ(shell.ProgressMaximum(), static_cast<int>(c.length / 128 + 1));
    EXPECT_EQ(bus->Counters(model.Address).PageReads, c.reads);
    // A verification changes neither the source nor the file flags.
    ASSERT_NE(state.Source.Flash.Image, nullptr);
    EXPECT_EQ(state.Source.Flash.Image->Length(), c.length);
    EXPECT_FALSE(state.Source.Flash.Image->Differs(
        DataContainer(file.data(), static_cast<std::uint32_t>(c.length))));
    EXPECT_TRUE(state.FlashFileLoaded);
  }
}

TEST_F(EndToEnd, FlashVerifyComparesTheRestOfTheLastCoveredPageWithErased) {
  const Model model = ATmega328P();
  LoaderSetup loader = LoaderFor(model);
  const Bytes file = Pattern(300);
  loader.Flash = file;
  loader.Flash.resize(300 + 50, 0xFF);
  loader.Flash.back() = 0x00;  // byte 349 lies in page 2, past the file's end
  StartBus({loader}, model);
  LoadSource(IntelHexLines(file, true), true);

  ops.VerifyFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::DataDiffer);
  EXPECT_EQ(shell.Of("ShowError"),
            std::vector<std::string>{"Page#2 doesn't correspond to a model."});
}

TEST_F(EndToEnd, FlashVerifyStopsAtTheFirstDifferingPage) {
  const Model model = ATmega48();
  LoaderSetup loader = LoaderFor(model);
  const Bytes file = Pattern(640);  // 10 pages
  loader.Flash = file;
  loader.Flash[64 + 10] ^= 0x01;     // page 1
  loader.Flash[3 * 64 + 1] ^= 0x01;  // page 3, never reached
  StartBus({loader}, model);
  LoadSource(IntelHexLines(file, true), true);

  ops.VerifyFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::DataDiffer);
  EXPECT_EQ(shell.Of("ShowError"),
            std::vector<std::string>{"Page#1 doesn't correspond to a model."});
  EXPECT_EQ(shell.Status(), "Data differ");
  const auto trace = shell.Trace();
  const auto box =
      std::find(trace.begin(), trace.end(), "ShowError: Page#1 doesn't correspond to a model.");
  ASSERT_NE(box, trace.end());
  EXPECT_EQ(*(box + 1), "SetStatusText: Data differ");
  EXPECT_EQ(*(box + 2), "RestoreControls");
  EXPECT_EQ(bus->Counters(model.Address).PageReads.count(2), 0u);
  EXPECT_TRUE(shell.Controls().VerifyFlash);
}

// A verification checks the bytes a write of the file writes, 0 to its length - 1;
// the rest of the EEPROM is the device's own.
TEST_F(EndToEnd, EepromVerifyComparesTheBytesTheFileCovers) {
  const Model model = ATmega48();
  const Bytes file = Pattern(16, 3);
  struct Case {
    const char* name;
    Bytes eeprom;
    Outcome outcome;
    const char* status;
  };
  Bytes used = file;
  used.resize(256, 0x42);
  Bytes lastDiffers = file;
  lastDiffers[15] ^= 0x01;
  const Case cases[] = {
      {"the file's 16 bytes, erased after them", file, Outcome::Complete, "Complete successfully"},
      {"the file's 16 bytes, the rest used", used, Outcome::Complete, "Complete successfully"},
      {"the file's last byte differs", lastDiffers, Outcome::DataDiffer, "Data differ"},
  };
  LoaderSetup loader = LoaderFor(model);
  StartBus({loader}, model);
  LoadSource(IntelHexLines(file, false), false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus->WithDevice(model.Address, [&](LoaderDevice& d) { d.SetEeprom(c.eeprom); });
    shell.ClearEvents();
    ops.VerifyEEPButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), c.outcome);
    EXPECT_EQ(shell.Status(), c.status);
    EXPECT_TRUE(shell.Of("ShowError").empty());
    // The controls come back as soon as the data are in, before the outcome shows.
    const auto trace = shell.Trace();
    const auto restore = std::find(trace.begin(), trace.end(), "RestoreControls");
    const auto status =
        std::find(trace.begin(), trace.end(), std::string("SetStatusText: ") + c.status);
    EXPECT_LT(restore, status);
    ASSERT_NE(state.Source.Eeprom.Image, nullptr);
    EXPECT_EQ(state.Source.Eeprom.Image->Length(), file.size());
  }
}

// An Intel HEX data record of bytes at a 16-bit address, written by hand.
std::string DataRecord(std::uint16_t address, const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string line = ":";
  unsigned sum = 0;
  const auto put = [&](unsigned byte) {
    line += digits[byte >> 4];
    line += digits[byte & 0x0F];
    sum += byte;
  };
  put(static_cast<unsigned>(bytes.size()));
  put(address >> 8u);
  put(address & 0xFFu);
  put(0);
  for (const std::uint8_t byte : bytes) put(byte);
  put((0x100 - (sum & 0xFF)) & 0xFF);
  return line;
}

// An EEPROM file that sets only some bytes (not from byte 0, with a gap) over an EEPROM
// in use: the EEPROM is read first and the file's bytes merged onto it, so every byte
// the file does not set keeps its value; the progress and the verbose output say so,
// and the verification compares the file's bytes only.
TEST_F(EndToEnd, AnEepromFileWithGapsKeepsEveryByteItDoesNotSet) {
  const Model model = ATmega48();
  LoaderSetup loader = LoaderFor(model);
  loader.Eeprom = Bytes(256, 0x55);
  StartBus({loader}, model);
  const Bytes first = Pattern(16, 1);
  const Bytes second = Bytes(4, 0xFF);  // set to 0xFF on purpose: not a gap
  LoadSource({DataRecord(0x10, first), DataRecord(0x40, second), ":00000001FF"}, false);
  ASSERT_FALSE(state.Source.Eeprom.Set.Whole());

  ops.WriteEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete) << shell.Status();
  Bytes expected(256, 0x55);
  std::copy(first.begin(), first.end(), expected.begin() + 0x10);
  std::copy(second.begin(), second.end(), expected.begin() + 0x40);
  EXPECT_EQ(bus->Eeprom(model.Address), expected);
  EXPECT_TRUE(ops.LastResult().EepromMerged);
  EXPECT_EQ(shell.ProgressMaximum(), 8);
  const auto statuses = shell.Of("SetStatusText");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                      "Reading the EEPROM first, to keep the bytes the file does not set"),
            statuses.end());
  EXPECT_EQ(statuses.back(), "Complete successfully");
  const auto details = shell.Of("ShowDetail");
  ASSERT_FALSE(details.empty());
  EXPECT_EQ(details.front(),
            "Reading the EEPROM first, to keep the bytes the file does not set (the file sets "
            "bytes 0x0010-0x001F, 0x0040-0x0043)");
  const auto progress = shell.Of("SetProgress");
  EXPECT_NE(std::find(progress.begin(), progress.end(), "8"), progress.end());

  // The verification looks at the bytes the file sets, not at the kept ones.
  shell.ClearEvents();
  ops.VerifyEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete) << shell.Status();
  bus->WithDevice(model.Address, [&](LoaderDevice& d) {
    Bytes changed = expected;
    changed[0x41] = 0x00;
    d.SetEeprom(changed);
  });
  shell.ClearEvents();
  ops.VerifyEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::DataDiffer);
}

// A file that sets every byte from 0 to its end is written as it stands, without a read.
TEST_F(EndToEnd, AnEepromFileFromByte0WithoutGapsIsWrittenWithoutARead) {
  const Model model = ATmega48();
  LoaderSetup loader = LoaderFor(model);
  loader.Eeprom = Bytes(256, 0x55);
  StartBus({loader}, model);
  LoadSource(IntelHexLines(Pattern(40, 2), false), false);
  ops.WriteEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_FALSE(ops.LastResult().EepromMerged);
  EXPECT_EQ(bus->Counters(model.Address).Commands.count(CMD_READ_EEPROM), 0u);
  EXPECT_EQ(shell.ProgressMaximum(), 4);
}

// A small file written over a used EEPROM: the write changes its bytes only, and the
// verification of the same file agrees with it.
TEST_F(EndToEnd, AnEepromWriteAndItsVerifyAgreeOverAUsedEeprom) {
  const Model model = ATmega48();
  LoaderSetup loader = LoaderFor(model);
  loader.Eeprom = Bytes(256, 0x42);
  StartBus({loader}, model);
  Bytes file = Pattern(16, 9);
  file[5] = 0xFF;  // an erased byte inside the file is written as 0xFF
  LoadSource(IntelHexLines(file, false), false);
  ops.WriteEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  ASSERT_EQ(shell.Ended(), Outcome::Complete);
  Bytes expected = file;
  expected.resize(256, 0x42);
  EXPECT_EQ(bus->Eeprom(model.Address), expected);

  shell.ClearEvents();
  ops.VerifyEEPButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(shell.Status(), "Complete successfully");
}

TEST_F(EndToEnd, EepromVerifyReadsFirstThenReportsASourceThatIsNoHexOrTooBig) {
  const Model model = ATmega48();
  StartBus({LoaderFor(model)}, model);
  struct Case {
    const char* name;
    TextLines source;
    Outcome outcome;
    std::string box;
  };
  const Case cases[] = {
      {"no Intel HEX",
       {":10000000zz"},
       Outcome::SourceFormatError,
       "Model's file format error.\nLine 1: not a hexadecimal digit"},
      {"longer than the EEPROM", IntelHexLines(Pattern(300), false), Outcome::SourceTooBig,
       "Model's file contains data which too big for ATmega48/48A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadSource(c.source, false);
    ops.VerifyEEPButtonClick();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), c.outcome);
    EXPECT_EQ(shell.Of("ShowError"), std::vector<std::string>{c.box});
    const auto trace = shell.Trace();
    const auto restore = std::find(trace.begin(), trace.end(), "RestoreControls");
    const auto box = std::find(trace.begin(), trace.end(), "ShowError: " + c.box);
    EXPECT_LT(restore, box);
    EXPECT_EQ(shell.Of("SetProgress"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  }
}

// A file whose records come in descending order: every record lands, and the
// verification reads them all.
TEST_F(EndToEnd, RecordsInDescendingOrderAreAllWrittenAndVerified) {
  const Model model = ATmega48();
  StartBus({LoaderFor(model)}, model);
  const Bytes file = Pattern(300);
  TextLines lines = IntelHexLines(file, true);
  std::reverse(lines.begin() + 1, lines.end() - 1);  // the marker first, the end record last
  LoadSource(lines, true);

  ops.WriteFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(bus->Flash(model.Address), Erased(file, 4096));

  shell.ClearEvents();
  ops.VerifyFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(bus->Counters(model.Address).PageReads,
            (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

TEST_F(EndToEnd, OnlyTheSelectedDeviceOfTwoIsWritten) {
  Model first = ATmega48();
  Model second = ATmega48();
  second.Address = 9;
  StartBus({LoaderFor(first), LoaderFor(second)}, second);
  const Bytes file = Pattern(500);
  LoadSource(IntelHexLines(file, true), true);

  ops.WriteFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(bus->Flash(9), Erased(file, 4096));
  EXPECT_EQ(bus->Flash(5), Bytes(4096, 0xFF));
  EXPECT_EQ(bus->Counters(5).FramesReceived, 0);
}

}  // namespace
