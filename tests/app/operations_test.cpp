#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>

#include "image/datacontainer.h"
#include "image/textfile.h"
#include "operations/deviceoperations.h"
#include "sim/simbus.h"
#include "transceiverpeek.h"
#include "windowfixture.h"

namespace {

// The window driving the simulated ATmega16 (16 KB flash in 128-byte pages, 512 bytes of
// EEPROM) through its buttons.
class WindowOperationsTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    Select(0);
    ASSERT_TRUE(state.Connected);
  }

  std::vector<std::uint8_t> DeviceFlash(std::size_t length) const {
    const std::vector<std::uint8_t> flash = Bus()->Flash(Mega16);
    return {flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(length)};
  }

  static std::vector<std::uint8_t> Bytes(const DataContainer& image, std::size_t length) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(image.At(i));
    return bytes;
  }

  // The bytes of a saved HEX file, read back with the program's own reader.
  static DataContainer ReadSaved(const std::string& path, std::uint32_t size) {
    DataContainer image(size);
    EXPECT_TRUE(image.LoadHex(ReadTextFile(path)));
    return image;
  }
};

TEST_F(WindowOperationsTest, FlashWriteProgramsTheFileIntoTheDevice) {
  WriteWithoutVerify();
  const std::vector<std::uint8_t> firmware = Pattern(300, 7);
  OpenSource(dir.Write("firmware.hex", IntelHexText(firmware, true)));
  ClickAndWait("WriteFlashButton");
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_TRUE(boxes.Boxes[0].Question);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Tarvelin v2.1");
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Write firmware.hex to Mega16 (5), ATmega16?\n"
            "Do you really want to rewrite firmware to device?");
  EXPECT_EQ(StatusText(), "Complete successfully");
  EXPECT_EQ(StatusToolTip(), "Flash write of firmware.hex to Mega16 (5), ATmega16 complete");
  EXPECT_EQ(DeviceFlash(300), firmware);
  const std::vector<std::uint8_t> rest = Bus()->Flash(Mega16);
  EXPECT_TRUE(
      std::all_of(rest.begin() + 300, rest.end(), [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(OperationButtons(), "111010");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
  EXPECT_EQ(form->findChild<QProgressBar*>("ProgressBar")->value(), 0);
  EXPECT_EQ(TransceiverPeek::Active(*transceiver), TransceiverPeek::Default(*transceiver));
}

TEST_F(WindowOperationsTest, AnsweringNoToTheQuestionSendsNothing) {
  OpenSource(dir.Write("firmware.hex", IntelHexText(Pattern(64, 1), true)));
  boxes.Answers.push_back(false);
  const int commands = Bus()->Counters(Mega16).FramesReceived;
  ClickAndWait("WriteFlashButton");
  EXPECT_EQ(Bus()->Counters(Mega16).FramesReceived, commands);
  EXPECT_EQ(DeviceFlash(64), std::vector<std::uint8_t>(64, 0xFF));
  EXPECT_EQ(OperationButtons(), "111010");
}

TEST_F(WindowOperationsTest, EepromWriteProgramsTheFileIntoTheDevice) {
  const std::vector<std::uint8_t> data = Pattern(40, 3);
  OpenSource(dir.Write("settings.eep", IntelHexText(data, false)));
  ClickAndWait("WriteEEPButton");
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Write settings.eep to Mega16 (5), ATmega16?\n"
            "Do you really want to rewrite\n EEPROM data to device?");
  EXPECT_EQ(StatusText(), "Complete successfully");
  const std::vector<std::uint8_t> eeprom = Bus()->Eeprom(Mega16);
  EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin(), eeprom.begin() + 40), data);
  EXPECT_EQ(OperationButtons(), "010111");
}

// A .eep file whose first line says flash: the warning, with No as its default button;
// a hurried Enter (No) sends nothing.
TEST_F(WindowOperationsTest, AnEepromFileThatSaysFlashIsWarnedAboutWithNoAsTheDefault) {
  OpenSource(dir.Write("settings.eep", IntelHexText(Pattern(40, 3), true)));
  boxes.Answers.push_back(false);
  const int commands = Bus()->Counters(Mega16).FramesReceived;
  ClickAndWait("WriteEEPButton");
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_TRUE(boxes.Boxes[0].DefaultNo);
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Write settings.eep to Mega16 (5), ATmega16?\n"
            "Possibly the source file contains data\n which aren't" +
                QString(13, ' ') + "the EEPROM data.\n Do you want to continue?");
  EXPECT_EQ(Bus()->Counters(Mega16).FramesReceived, commands);
  EXPECT_EQ(Bus()->Eeprom(Mega16), std::vector<std::uint8_t>(512, 0xFF));
}

TEST_F(WindowOperationsTest, FlashReadIsSavedAsIntelHexAndBecomesTheSource) {
  std::vector<std::uint8_t> flash = Pattern(16384, 11);
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetFlash(flash); });
  const std::string saved = dir.File("read.hex");
  dialogs.SaveAnswers.push_back(saved);
  ClickAndWait("ReadFlashButton");
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(StatusText(), "Complete successfully");
  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(dialogs.SaveRequests[0].Filter, "Flash data (.hex)|*.hex");
  EXPECT_EQ(dialogs.SaveRequests[0].DefaultExtension, "hex");
  EXPECT_EQ(Bytes(ReadSaved(saved, 16384), 16384), flash);
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), saved);
  EXPECT_TRUE(state.FlashFileLoaded);
  EXPECT_FALSE(state.EepromFileLoaded);
  EXPECT_EQ(OperationButtons(), "111010");
  // Every line of the saved file ends with CR LF, and the file is the source lines.
  const std::string text = ReadFile(saved);
  std::string expected;
  for (const std::string& line : state.SourceLines) expected += line + "\r\n";
  EXPECT_EQ(text, expected);
}

TEST_F(WindowOperationsTest, CancelledSaveKeepsTheReadDataAsAnUnnamedSource) {
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetFlash(Pattern(1000, 5)); });
  OpenSource(dir.Write("settings.eep", IntelHexText(Pattern(8, 1), false)));
  dialogs.SaveAnswers.push_back(std::nullopt);
  ClickAndWait("ReadFlashButton");
  EXPECT_EQ(StatusText(), "Complete successfully");
  EXPECT_EQ(Label("FileNameLabel")->text(), "Read from Mega16 (5), ATmega16");
  EXPECT_TRUE(state.FlashFileLoaded);
  EXPECT_FALSE(state.EepromFileLoaded);
  EXPECT_EQ(OperationButtons(), "111010");
  DataContainer image(16384);
  ASSERT_TRUE(image.LoadHex(state.SourceLines));
  EXPECT_EQ(Bytes(image, 1000), Pattern(1000, 5));

  // The data just read verify against the device at once.
  ClickAndWait("VerifyFlashButton");
  EXPECT_EQ(StatusText(), "Complete successfully");
}

TEST_F(WindowOperationsTest, EepromReadOffersAnEepFile) {
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetEeprom(Pattern(512, 9)); });
  const std::string saved = dir.File("eeprom.eep");
  dialogs.SaveAnswers.push_back(saved);
  ClickAndWait("ReadEEPButton");
  EXPECT_EQ(StatusText(), "Complete successfully");
  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(dialogs.SaveRequests[0].Filter, "EEPROM data (.eep)|*.eep");
  EXPECT_EQ(dialogs.SaveRequests[0].DefaultExtension, "eep");
  EXPECT_EQ(Bytes(ReadSaved(saved, 512), 512), Pattern(512, 9));
  EXPECT_FALSE(state.FlashFileLoaded);
  EXPECT_TRUE(state.EepromFileLoaded);
  EXPECT_EQ(OperationButtons(), "010111");
}

// The save goes to a temporary file that replaces the target only when complete: when
// the write fails halfway (a file size limit stands in for a full disk, even for root),
// the error box names the path, the file that was there is untouched, nothing is left
// behind and the read data stay the source.
TEST_F(WindowOperationsTest, FailedSaveReportsAndLeavesTheExistingFileAlone) {
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetFlash(Pattern(16384, 3)); });
  const std::string target = dir.Write("flash.hex", "precious\r\n");
  dialogs.SaveAnswers.push_back(target);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;  // the HEX text of 16 KB is about 45 KB
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ClickAndWait("ReadFlashButton");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Saving the file " + target +
                                                    " caused an error\nFile too large."});
  EXPECT_EQ(StatusText(), "Save failed");
  EXPECT_EQ(ReadFile(target), "precious\r\n");
  EXPECT_EQ(Label("FileNameLabel")->text(), "Read from Mega16 (5), ATmega16");
  EXPECT_TRUE(state.FlashFileLoaded);
  EXPECT_FALSE(state.SourceLines.empty());
  EXPECT_EQ(OperationButtons(), "111010");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.cfg", "flash.hex", "items.cfg"}));

  // The data are still there: saved again, with room now, without a new read.
  ASSERT_TRUE(Button("SaveFileButton")->isEnabled());
  dialogs.SaveAnswers.push_back(target);
  Click("SaveFileButton");
  EXPECT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(StatusText(), "");
  EXPECT_EQ(Bytes(ReadSaved(target, 16384), 16384), Pattern(16384, 3));
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), target);
  EXPECT_FALSE(Button("SaveFileButton")->isEnabled());
  EXPECT_EQ(OperationButtons(), "111010");
}

TEST_F(WindowOperationsTest, SaveIntoAMissingDirectoryFails) {
  const std::string target = dir.File("no-such-dir/read.eep");
  dialogs.SaveAnswers.push_back(target);
  ClickAndWait("ReadEEPButton");
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"Saving the file " + target +
                                     " caused an error\nNo such file or directory."});
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(Label("FileNameLabel")->text(), "Read from Mega16 (5), ATmega16");
}

TEST_F(WindowOperationsTest, VerifyFindsTheFirstDifferingPage) {
  const std::vector<std::uint8_t> firmware = Pattern(300, 2);
  OpenSource(dir.Write("firmware.hex", IntelHexText(firmware, true)));
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetFlash(firmware); });
  ClickAndWait("VerifyFlashButton");
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(StatusText(), "Complete successfully");

  std::vector<std::uint8_t> changed = firmware;
  changed[200] ^= 0x01;  // page 1
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetFlash(changed); });
  const int page2Reads = Bus()->Counters(Mega16).PageReads[2];
  ClickAndWait("VerifyFlashButton");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Page#1 doesn't correspond to a model."});
  EXPECT_EQ(StatusText(), "Data differ");
  EXPECT_EQ(Bus()->Counters(Mega16).PageReads[2], page2Reads);
  EXPECT_EQ(OperationButtons(), "111010");
}

TEST_F(WindowOperationsTest, EepromVerify) {
  const std::vector<std::uint8_t> data = Pattern(16, 4);
  OpenSource(dir.Write("settings.eep", IntelHexText(data, false)));
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetEeprom(data); });
  ClickAndWait("VerifyEEPButton");
  EXPECT_EQ(StatusText(), "Complete successfully");
  // Bytes past the file are the device's own: no write of the file touches them.
  std::vector<std::uint8_t> more = data;
  more.push_back(0x00);
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetEeprom(more); });
  ClickAndWait("VerifyEEPButton");
  EXPECT_EQ(StatusText(), "Complete successfully");
  more[15] ^= 0x01;
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetEeprom(more); });
  ClickAndWait("VerifyEEPButton");
  EXPECT_EQ(StatusText(), "Data differ");
}

// A device that stops answering after the operation's signature check: Cancel (the
// button or Escape) ends the waiting exchange.
TEST_F(WindowOperationsTest, CancelEndsAWaitingExchange) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "button");
    LoaderFaults faults;
    faults.StopAfterFrames = Bus()->Counters(Mega16).FramesSent + 1;
    Bus()->SetFaults(Mega16, faults);
    const int received = Bus()->Counters(Mega16).FramesReceived;
    Click("ReadEEPButton");
    ASSERT_FALSE(form->Operations().Idle());
    EXPECT_EQ(OperationButtons(), "000000");
    EXPECT_FALSE(Button("OpenFileButton")->isEnabled());
    if (escape) {
      form->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
      QTest::keyClick(form.get(), Qt::Key_Escape);
    } else {
      Click("CancelButton");
    }
    EXPECT_TRUE(form->Operations().Idle());
    EXPECT_EQ(StatusText(), "Cancelled...");
    EXPECT_EQ(OperationButtons(), "010010");
    EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
    // The read command may still be on its way: the device must have taken it while
    // silent, or it would answer it into the next round once it speaks again.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return Bus()->Counters(Mega16).FramesReceived >= received + 2; }));
    Bus()->SetFaults(Mega16, LoaderFaults());
  }
}

// A watchdog short enough for a test to see it fall due.
class ShortWatchDog : public WindowOperationsTest {
 protected:
  void SetUp() override {
    timings.WatchDog = std::chrono::milliseconds(200);
    WindowOperationsTest::SetUp();
  }
};

TEST_F(ShortWatchDog, SilentDeviceEndsWithTimeOverflow) {
  LoaderFaults faults;
  faults.StopAfterFrames = Bus()->Counters(Mega16).FramesSent + 1;
  Bus()->SetFaults(Mega16, faults);
  ClickAndWait("ReadFlashButton");
  EXPECT_EQ(StatusText(), "Time overflow");
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{
                "Mega16 (5) stopped answering (Time overflow).\nCheck its power and cable, then "
                "start the operation again; if it still does not answer, pick it again in the "
                "device list."});
  EXPECT_EQ(OperationButtons(), "010010");
}

// The device is gone when the operation checks its signature: the box says so and how to
// go on; picking it again, once it answers, is the way back.
TEST_F(WindowOperationsTest, LostDeviceSaysHowToRetry) {
  LoaderFaults faults;
  faults.NoAnswer = true;
  Bus()->SetFaults(Mega16, faults);
  ClickAndWait("ReadEEPButton");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                               "Mega16 (5) no longer answers: the device is lost.\nCheck its "
                               "power and cable, then pick it again in the device list to retry."});
  EXPECT_EQ(form->LampIndex(), 2);
  EXPECT_EQ(OperationButtons(), "000000");
  Bus()->SetFaults(Mega16, LoaderFaults());
  Select(0);
  EXPECT_EQ(OperationButtons(), "010010");
}

}  // namespace

namespace {

// Data read from one node are named by it, and going into another node asks first.
TEST_F(WindowOperationsTest, ReadDataKnowTheirOriginAndAskBeforeGoingElsewhere) {
  WriteWithoutVerify();
  Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetFlash(Pattern(500, 5)); });
  dialogs.SaveAnswers.push_back(std::nullopt);
  ClickAndWait("ReadFlashButton");
  EXPECT_EQ(Label("FileNameLabel")->text(), "Read from Mega16 (5), ATmega16");
  EXPECT_EQ(Label("FileNameLabel")->toolTip(),
            "Noname (just read)\nRead from Mega16 (5), ATmega16");

  Select(1);
  ASSERT_EQ(OperationButtons(), "111010");
  const int received = Bus()->Counters(Mega328P).FramesReceived;
  boxes.Answers.push_back(false);
  ClickAndWait("WriteFlashButton");
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_TRUE(boxes.Boxes[0].DefaultNo);
  EXPECT_EQ(boxes.Boxes[0].Text,
            "These data were read from Mega16 (5), ATmega16.\nWrite them to Mega328P (17), "
            "ATmega328P?");
  EXPECT_EQ(Bus()->Counters(Mega328P).FramesReceived, received);
  EXPECT_EQ(OperationButtons(), "111010");

  // Back on the node they came from, they are written without that question (only the
  // write's own).
  Select(0);
  boxes.Boxes.clear();
  ClickAndWait("WriteFlashButton");
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_FALSE(boxes.Boxes[0].Text.startsWith("These data"));
  EXPECT_EQ(StatusText(), "Complete successfully");

  // A file opened instead carries no origin.
  OpenSource(dir.Write("firmware.hex", IntelHexText(Pattern(64, 1), true)));
  EXPECT_EQ(Label("FileNameLabel")->toolTip().toStdString(), dir.File("firmware.hex"));
  Select(1);
  boxes.Boxes.clear();
  ClickAndWait("WriteFlashButton");
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"Write firmware.hex to Mega328P (17), ATmega328P?\n"
                                     "Do you really want to rewrite firmware to device?"});
}

}  // namespace
