#include <gtest/gtest.h>

#include <QProgressBar>

#include "app/qtext.h"
#include "operations/deviceoperations.h"
#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

// A flash write to the ATmega16 (128 pages of 128 bytes) that stops after four pages:
// the device answers the signature check and four requests, then goes silent, and the
// exchange waits for the fifth request.
class RunningWorkTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    Select(0);
    ASSERT_TRUE(state.Connected);
    OpenSource(dir.Write("firmware.hex", IntelHexText(Pattern(16384, 7), true)));
    LoaderFaults faults;
    faults.StopAfterFrames = Bus()->Counters(Mega16).FramesSent + 5;
    Bus()->SetFaults(Mega16, faults);
    Click("WriteFlashButton");
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return StatusText() == "Request page#3" || !form->OperationRunning(); }));
    ASSERT_TRUE(form->OperationRunning()) << FromQt(StatusText());
    boxes.Boxes.clear();
  }

  // The page as the status counts it ("Request page#3"), then its place among the pages.
  static constexpr const char* Question =
      "Flash write of firmware.hex to Mega16 (5), ATmega16 is at page 3 (4 of 128). Abandon it?";
};

TEST_F(RunningWorkTest, PickingAnotherDeviceAsksAndNoKeepsTheWriteGoing) {
  boxes.Answers.push_back(false);
  Select(1);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_TRUE(boxes.Boxes[0].Question);
  EXPECT_TRUE(boxes.Boxes[0].DefaultNo);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Tarvelin v2.1");
  EXPECT_EQ(boxes.Boxes[0].Text, Question);
  EXPECT_FALSE(form->Operations().Idle());
  EXPECT_TRUE(form->OperationRunning());
  EXPECT_EQ(DeviceList()->currentIndex(), 0);
  EXPECT_EQ(state.CurrentDevice.Sig.Address(), Mega16);
  EXPECT_EQ(OperationButtons(), "000000");
}

TEST_F(RunningWorkTest, YesCancelsTheWriteBeforeTheOtherDeviceIsIdentified) {
  boxes.Answers.push_back(true);
  Select(1);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text, Question);
  EXPECT_TRUE(form->Operations().Idle());
  EXPECT_FALSE(form->OperationRunning());
  EXPECT_EQ(state.CurrentDevice.Sig.Address(), Mega328P);
  EXPECT_TRUE(state.Connected);
  // The identification cleared the status; the write's end came before it.
  EXPECT_EQ(StatusText(), "");
  EXPECT_EQ(OperationButtons(), "111010");
}

TEST_F(RunningWorkTest, ClosingAsksAndNoKeepsTheWindow) {
  boxes.Answers.push_back(false);
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text, Question);
  EXPECT_FALSE(form->Operations().Idle());

  boxes.Answers.push_back(true);
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->Operations().Idle());
  // The abandoned write leaves the node half-written, and the window says so.
  EXPECT_EQ(StatusText(), "Cancelled... (partial image: pages 0-3 of 128 sent)");
}

// Several nodes would start on top of the running write: its button waits for the end.
TEST_F(RunningWorkTest, SeveralNodesWaitsForTheEnd) {
  EXPECT_FALSE(Button("SeveralNodesButton")->isEnabled());
  Click("CancelButton");
  EXPECT_TRUE(Button("SeveralNodesButton")->isEnabled());
}

TEST_F(RunningWorkTest, TheBarSaysWhichPageOfHowMany) {
  auto* bar = form->findChild<QProgressBar*>("ProgressBar");
  EXPECT_TRUE(bar->isTextVisible());
  EXPECT_EQ(StatusText(), "Request page#3");
  EXPECT_TRUE(bar->text().startsWith("page 3 (4 of 128)")) << FromQt(bar->text());
  Click("CancelButton");
  EXPECT_FALSE(bar->isTextVisible());
}

// Without running work nothing is asked.
TEST_F(WindowFixture, IdleWindowClosesAndSwitchesWithoutAsking) {
  ASSERT_TRUE(Start());
  Select(0);
  Select(1);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_TRUE(form->close());
}

}  // namespace
