/*
 * Runs operations from the window and reads back the log they leave, one JSON object per line. The
 * fixture connects to the first node before each test; clicks then start operations, queued
 * answers stand in for the user's replies to boxes and file dialogs, and the entries are compared
 * with the files really used. The log panel is checked against the same entries.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPlainTextEdit>

#include "app/tlogform.h"
#include "eventloop.h"
#include "jsonlines.h"
#include "operations/deviceoperations.h"
#include "operations/operationlog.h"
#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

class WindowLogTest : public WindowFixture {
 protected:
  // Select() leads to Connected only if the node answered; asserting it here stops a test before
  // it blames the log for a failed connection.
  void SetUp() override {
    ASSERT_TRUE(Start());
    Select(0);
    ASSERT_TRUE(state.Connected);
  }

  // Parses the file again on each call, so the result is a snapshot: operations that run later
  // need a new call.
  std::vector<QJsonObject> Entries() const { return JsonLines(logPath); }
};

// Every operation leaves a line: which node, which model, what was done with which file
// (by its hash), how it ended and how long it took.
TEST_F(WindowLogTest, EachOperationIsLoggedWithItsFileHash) {
  const std::string firmware = dir.Write("firmware.hex", IntelHexText(Pattern(300, 7), true));
  OpenSource(firmware);
  ClickAndWait("WriteFlashButton");
  // Answers are queued before the click that uses them. This refusal ends the second write before
  // anything is verified, so it adds one line.
  boxes.Answers.push_back(false);
  ClickAndWait("WriteFlashButton");
  const std::string saved = dir.File("read.eep");
  dialogs.SaveAnswers.push_back(saved);
  ClickAndWait("ReadEEPButton");

  const std::vector<QJsonObject> entries = Entries();
  // The write, its verification, the declined write and the read.
  ASSERT_EQ(entries.size(), 4u);
  const QJsonObject& write = entries[0];
  EXPECT_EQ(write["device"].toString(), "Mega16");
  EXPECT_EQ(write["address"].toInt(), 5);
  EXPECT_EQ(write["model"].toString(), "ATmega16");
  EXPECT_EQ(write["operation"].toString(), "write-flash");
  EXPECT_EQ(write["file"].toString().toStdString(), firmware);
  EXPECT_EQ(write["sha256"].toString().toStdString(), Sha256Of(ReadFile(firmware)));
  EXPECT_EQ(write["outcome"].toString(), "complete");
  EXPECT_GT(write["seconds"].toDouble(), 0.0);
  EXPECT_FALSE(write["time"].toString().isEmpty());
  // The write was verified, as every write is unless its box is unticked.
  EXPECT_EQ(entries[1]["operation"].toString(), "verify-flash");
  EXPECT_EQ(entries[1]["file"].toString().toStdString(), firmware);
  EXPECT_EQ(entries[1]["outcome"].toString(), "complete");
  EXPECT_EQ(entries[2]["outcome"].toString(), "declined");
  EXPECT_EQ(entries[2]["exit_code"].toInt(), 3);
  const QJsonObject& read = entries[3];
  EXPECT_EQ(read["operation"].toString(), "read-eeprom");
  EXPECT_EQ(read["file"].toString().toStdString(), saved);
  EXPECT_EQ(read["sha256"].toString().toStdString(), Sha256Of(ReadFile(saved)));

  Click("LogButton");
  auto* panel = form->findChild<TLogForm*>("LogForm");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  const QStringList rows = panel->Rows().split('\n');
  ASSERT_EQ(rows.size(), 4);
  EXPECT_TRUE(rows[0].contains("Mega16 (5)  ATmega16  write-flash")) << rows[0].toStdString();
  EXPECT_TRUE(rows[3].contains("read-eeprom")) << rows[3].toStdString();

  // The open panel follows the log.
  ClickAndWait("VerifyEEPButton");
  EXPECT_EQ(panel->Rows().split('\n').size(), 5);
}

// A read that fails names no file: not the one that happens to be open.
TEST_F(WindowLogTest, AFailedReadNamesNoFile) {
  OpenSource(dir.Write("firmware.hex", IntelHexText(Pattern(300, 7), true)));
  LoaderFaults faults;
  // Counted from what the node has sent so far, identification included: it sends one more frame
  // and then goes silent, so the read hangs until Cancel is pressed.
  faults.StopAfterFrames = Bus()->Counters(Mega16).FramesSent + 1;
  Bus()->SetFaults(Mega16, faults);
  // The read must still be running when the test goes on, so there is no waiting for its end here.
  Click("ReadFlashButton");
  ASSERT_FALSE(form->Operations().Idle());
  Click("CancelButton");
  // Cancelling finishes through the event loop; the log is read once the sequence has ended.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->SequenceRunning(); }));
  const QJsonObject read = Entries().back();
  EXPECT_EQ(read["operation"].toString(), "read-flash");
  EXPECT_EQ(read["outcome"].toString(), "cancelled");
  EXPECT_EQ(read["file"].toString(), "");
  EXPECT_EQ(read["sha256"].toString(), "");
  EXPECT_EQ(read["error"].toString(), "Cancelled...");
}

}  // namespace
