// Data read from a device and not saved are thrown away only after a question whose
// default answer is No.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

constexpr const char* Question =
    "The data read from Mega16 (5), ATmega16 are not saved.\nDiscard them?";

// Each test starts after a flash read that was not saved, so the window holds data that can be
// lost, with firmware.hex at hand to replace them.
class UnsavedDataTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    Select(0);
    ASSERT_TRUE(state.Connected);
    Bus()->WithDevice(Mega16, [&](LoaderDevice& device) { device.SetFlash(Pattern(500, 5)); });
    // The read offers to save what it got; nullopt answers without a path, so the data remain
    // unsaved.
    dialogs.SaveAnswers.push_back(std::nullopt);
    ClickAndWait("ReadFlashButton");
    read = state.SourceLines;
    ASSERT_EQ(Label("FileNameLabel")->text(), "Read from Mega16 (5), ATmega16");
    other = dir.Write("firmware.hex", IntelHexText(Pattern(64, 1), true));
  }

  // The read data are still the source.
  void ExpectKept() {
    EXPECT_EQ(state.SourceLines, read);
    EXPECT_EQ(Label("FileNameLabel")->text(), "Read from Mega16 (5), ATmega16");
    EXPECT_TRUE(Button("SaveFileButton")->isEnabled());
  }

  // Clearing the boxes at the end lets a test call this again after its next action and still
  // count exactly one.
  void ExpectAskedOnce() {
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Question);
    EXPECT_TRUE(boxes.Boxes[0].DefaultNo);
    EXPECT_EQ(boxes.Boxes[0].Text, Question);
    boxes.Boxes.clear();
  }

  // Sends both events straight to the form, the enter first as in a real drag. sendEvent returns
  // only after the handlers have run, so the local data outlive their use.
  bool Drop(const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return drop.isAccepted();
  }

  TextLines read;
  std::string other;
};

TEST_F(UnsavedDataTest, OpeningAFileAsksFirst) {
  boxes.Answers.push_back(false);
  OpenSource(other);
  ExpectAskedOnce();
  ExpectKept();
  boxes.Answers.push_back(true);
  OpenSource(other);
  ExpectAskedOnce();
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), other);
  EXPECT_TRUE(state.FlashFileLoaded);
  // Nothing unsaved is left: the next file opens without a question.
  OpenSource(other);
  EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(UnsavedDataTest, ADropAsksFirst) {
  boxes.Answers.push_back(false);
  Drop(other);
  ExpectAskedOnce();
  ExpectKept();
}

TEST_F(UnsavedDataTest, ANewReadAsksFirstAndNoSendsNothing) {
  // An unchanged count after the refusal shows that no frame reached the device.
  const int received = Bus()->Counters(Mega16).FramesReceived;
  boxes.Answers.push_back(false);
  // A refused read must still emit OperationFinished, or this wait would fail.
  ClickAndWait("ReadEEPButton");
  ExpectAskedOnce();
  EXPECT_EQ(Bus()->Counters(Mega16).FramesReceived, received);
  ExpectKept();
  // Flash data are still loaded: the three flash buttons and the EEPROM read are enabled, EEPROM
  // write and verify are not.
  EXPECT_EQ(OperationButtons(), "111010");

  boxes.Answers.push_back(true);
  dialogs.SaveAnswers.push_back(std::nullopt);
  ClickAndWait("ReadEEPButton");
  ExpectAskedOnce();
  EXPECT_TRUE(state.EepromFileLoaded);
}

TEST_F(UnsavedDataTest, ClosingTheWindowAsksFirst) {
  boxes.Answers.push_back(false);
  // close() returns false when the form ignores the close event.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  ExpectAskedOnce();
  ExpectKept();
  boxes.Answers.push_back(true);
  EXPECT_TRUE(form->close());
  ExpectAskedOnce();
}

// Saved data are safe: nothing is asked.
TEST_F(UnsavedDataTest, SavedDataAreLeftWithoutAQuestion) {
  dialogs.SaveAnswers.push_back(dir.File("read.hex"));
  Click("SaveFileButton");
  // Leaves only boxes raised by the opening for the check below.
  boxes.Boxes.clear();
  OpenSource(other);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), other);
}

}  // namespace
