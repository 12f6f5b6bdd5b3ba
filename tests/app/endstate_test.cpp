// What the window shows once an operation or an identification has ended: nothing that
// no longer holds, and a way on after the adapter was lost.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "app/qtext.h"
#include "operations/deviceoperations.h"
#include "operations/porterrorreason.h"
#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

class EndStateTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    Select(0);
    ASSERT_TRUE(state.Connected);
  }

  QProgressBar* Bar() const { return form->findChild<QProgressBar*>("ProgressBar"); }

  // A flash write of the whole ATmega16 that goes silent after four pages, waiting for
  // the fifth request.
  void StartStalledWrite() {
    OpenSource(dir.Write("firmware.hex", IntelHexText(Pattern(16384, 7), true)));
    LoaderFaults faults;
    faults.StopAfterFrames = Bus()->Counters(Mega16).FramesSent + 5;
    Bus()->SetFaults(Mega16, faults);
    Click("WriteFlashButton");
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return StatusText() == "Request page#3" || !form->OperationRunning(); }));
    ASSERT_TRUE(form->OperationRunning()) << FromQt(StatusText());
    ASSERT_TRUE(Bar()->isTextVisible());
    boxes.Boxes.clear();
  }
};

// The adapter pulled out in the middle of a write: the port's box says what happened and
// what to do, the bar says nothing more about a write that has ended, and once the
// adapter is back, picking the node opens the port again.
TEST_F(EndStateTest, ALostAdapterEndsTheWriteAndPickingTheNodeOpensThePortAgain) {
  StartStalledWrite();
  Unplug();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->OperationRunning(); }));
  ASSERT_FALSE(boxes.Boxes.empty());
  EXPECT_EQ(FromQt(boxes.Boxes[0].Text),
            "Port " + port.Name +
                " error.\nInput/output error.\nPlug the adapter in again, then pick the "
                "node in the device list to open the port again.");
  EXPECT_FALSE(Bar()->isTextVisible());
  EXPECT_EQ(form->LampIndex(), 2);
  EXPECT_EQ(OperationButtons(), "000000");
  EXPECT_FALSE(port.IsOpen());

  PlugIn();
  boxes.Boxes.clear();
  Select(0);
  EXPECT_TRUE(boxes.Boxes.empty()) << FromQt(boxes.Boxes.front().Text);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(form->LampIndex(), 1);
  EXPECT_EQ(OperationButtons(), "111010");
}

// While the port cannot be opened again, the pick says so once and identifies nothing.
TEST_F(EndStateTest, APortThatStaysAwayIsSaidOnceAtEachPick) {
  Unplug();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !port.IsOpen(); }));
  portMissing = true;
  PlugIn();
  Select(1);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(FromQt(boxes.Boxes[0].Text),
            "Port " + port.Name +
                " error.\nNo such file or directory.\nNo such device: check the port "
                "name and that the adapter is plugged in.\n" +
                PresentPorts(ListSerialPorts()) +
                "\nPlug the adapter in again, then pick the "
                "node in the device list to open the port again.");
  EXPECT_FALSE(state.Connected);
  EXPECT_EQ(form->LampIndex(), 2);
  EXPECT_EQ(OperationButtons(), "000000");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());

  portMissing = false;
  Select(1);
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "ATmega328P");
}

// Every end takes the bar's text away: a write cancelled, a device lost at the start.
TEST_F(EndStateTest, TheBarsTextGoesAtEveryEnd) {
  StartStalledWrite();
  Click("CancelButton");
  EXPECT_FALSE(Bar()->isTextVisible());
  Bus()->SetFaults(Mega16, LoaderFaults());

  LoaderFaults faults;
  faults.NoAnswer = true;
  Bus()->SetFaults(Mega16, faults);
  ClickAndWait("ReadFlashButton");
  EXPECT_FALSE(Bar()->isTextVisible()) << FromQt(Bar()->text());
  EXPECT_EQ(form->LampIndex(), 2);
}

// "Address 5 answered as 7" is about that pick only: the next pick does not keep it,
// whatever it finds.
TEST_F(EndStateTest, AnAnswerFromAnotherAddressIsForgottenAtTheNextPick) {
  LoaderFaults faults;
  faults.SignatureAddress = 7;
  Bus()->SetFaults(Mega16, faults);
  Select(0);
  ASSERT_EQ(StatusText(), "Address 5 answered as 7");
  Select(2);
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "Device not found");
  EXPECT_EQ(StatusText(), "");
  Select(0);
  Select(1);
  EXPECT_EQ(StatusText(), "");
  EXPECT_TRUE(state.Connected);
}

}  // namespace
