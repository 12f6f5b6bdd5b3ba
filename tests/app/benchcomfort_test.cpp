/*
 * Exercises the window's conveniences against the simulated bus: verifying after a write, opening
 * files by drag and drop, the recent files menu and the width of the device popup. The fixture
 * starts the window and identifies the first device before each test, so every test body begins
 * connected. Tests act on the widgets themselves, then judge the outcome from the labels, the
 * shared state and the simulator's counters. Files the window opens are written to a temporary
 * folder first, because their names and paths are part of what is checked.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <filesystem>

#include "app/writeverifysetting.h"
#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

class BenchComfortTest : public WindowFixture {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a window
  // that is not connected.
  void SetUp() override {
    ASSERT_TRUE(Start());
    Select(0);
    ASSERT_TRUE(state.Connected);
  }

  // Drags a file onto the window and drops it, the source offering the given actions and
  // proposing the last of them at every step; true when the window took it. Each step's
  // action as the window set it goes to actions.
  bool Drop(const std::string& path, Qt::DropActions offered = Qt::CopyAction,
            Qt::DropAction proposed = Qt::CopyAction,
            std::vector<Qt::DropAction>* actions = nullptr) {
    // The three events hold only a pointer to this object, so it has to outlive the last
    // sendEvent.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), offered, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(proposed);
    QApplication::sendEvent(form.get(), &enter);
    // Recorded before the acceptance check, so a refused step leaves its action too: one entry
    // when the enter is refused, three when the drag reaches the drop.
    if (actions != nullptr) actions->push_back(enter.dropAction());
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(QPoint(12, 12), offered, &data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(proposed);
    // The move starts out accepted, so a handler that leaves the flag alone lets the drag go on;
    // only an explicit refusal stops it here.
    move.accept();
    QApplication::sendEvent(form.get(), &move);
    if (actions != nullptr) actions->push_back(move.dropAction());
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(12, 12), offered, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(proposed);
    QApplication::sendEvent(form.get(), &drop);
    if (actions != nullptr) actions->push_back(drop.dropAction());
    return drop.isAccepted();
  }

  QMenu* RecentFiles() {
    QPushButton* open = Button("OpenFileButton");
    // Emitting the signal by hand stands in for a right click. The menu is then looked up by
    // object name among the window's children, and the result is null when there is none.
    emit open->customContextMenuRequested(QPoint(5, 5));
    return form->findChild<QMenu*>("RecentFilesMenu");
  }
};

// A write is verified unless the user unticks its box; the choice outlives the window.
TEST_F(BenchComfortTest, WriteAndVerifyBoxesStartTickedAndAreRemembered) {
  auto* flash = form->findChild<QCheckBox*>("WriteVerifyFlashCheckBox");
  auto* eeprom = form->findChild<QCheckBox*>("WriteVerifyEEPCheckBox");
  EXPECT_TRUE(flash->isChecked());
  EXPECT_TRUE(eeprom->isChecked());
  flash->setChecked(false);
  // Reads the settings file afresh while the window is still open, so unticking has to reach the
  // disk at once, and must leave the EEPROM choice alone.
  const WriteVerifySetting later(QString::fromStdString(stateDir.File("settings.ini")));
  EXPECT_FALSE(later.Flash());
  EXPECT_TRUE(later.Eeprom());

  const std::vector<std::uint8_t> firmware = Pattern(100, 4);
  OpenSource(dir.Write("firmware.hex", IntelHexText(firmware, true)));
  // The baseline keeps earlier page reads out of the comparison; an unchanged count after the
  // write shows that nothing was read back.
  const int pageReads = Bus()->Counters(Mega16).PageReads[0];
  ClickAndWait("WriteFlashButton");
  EXPECT_EQ(Bus()->Counters(Mega16).PageReads[0], pageReads);
}

TEST_F(BenchComfortTest, WriteAndVerifyInOneClickAndTheFocusComesBack) {
  const std::vector<std::uint8_t> firmware = Pattern(500, 4);
  OpenSource(dir.Write("firmware.hex", IntelHexText(firmware, true)));
  ASSERT_TRUE(form->findChild<QCheckBox*>("WriteVerifyFlashCheckBox")->isChecked());
  const int pageReads = Bus()->Counters(Mega16).PageReads[0];
  ClickAndWait("WriteFlashButton");
  // The tooltip must name the verify as well, so a write that ended without one does not satisfy
  // the wait.
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return !form->OperationRunning() && StatusToolTip().contains("write and verify");
  })) << StatusToolTip().toStdString();
  EXPECT_EQ(StatusText(), "Complete successfully");
  EXPECT_EQ(StatusToolTip(),
            "Flash write and verify of firmware.hex to Mega16 (5), ATmega16 complete");
  EXPECT_GT(Bus()->Counters(Mega16).PageReads[0], pageReads);
  const std::vector<std::uint8_t> flash = Bus()->Flash(Mega16);
  // Only the file's own bytes are compared: 500 bytes fill three 128-byte pages (384) and 116
  // bytes of a fourth, whose last 12 bytes do not come from the file.
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 500), firmware);
  EXPECT_EQ(form->focusWidget(), Button("WriteFlashButton"));
  EXPECT_EQ(OperationButtons(), "111010");
}

TEST_F(BenchComfortTest, ADroppedHexOrEepFileIsOpened) {
  const std::string eep = dir.Write("settings.eep", IntelHexText(Pattern(8, 1), false));
  EXPECT_TRUE(Drop(eep));
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), eep);
  EXPECT_TRUE(state.EepromFileLoaded);
  // The button states follow the kind of file open: 010111 with this EEPROM file, 111010 once the
  // flash file replaces it below.
  EXPECT_EQ(OperationButtons(), "010111");
  EXPECT_FALSE(Drop(dir.Write("notes.txt", "x")));
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), eep);
  // Any letter case.
  const std::string hex = dir.Write("PROG.HEX", IntelHexText(Pattern(8, 1), true));
  EXPECT_TRUE(Drop(hex));
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), hex);
  EXPECT_EQ(OperationButtons(), "111010");
}

// The drag source deletes its file after a move: a drop is always taken as a copy, and a
// source that offers only a move is refused.
TEST_F(BenchComfortTest, ADropIsACopyNeverAMove) {
  const std::string hex = dir.Write("firmware.hex", IntelHexText(Pattern(8, 1), true));
  std::vector<Qt::DropAction> actions;
  EXPECT_TRUE(Drop(hex, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, &actions));
  // One entry each for enter, move and drop. Drop() proposes the move anew at every step, so the
  // window has to turn it into a copy three times.
  EXPECT_EQ(actions, (std::vector<Qt::DropAction>{Qt::CopyAction, Qt::CopyAction, Qt::CopyAction}));
  EXPECT_TRUE(state.FlashFileLoaded);

  // Opening an EEPROM file first lets the state after the refused drop be told from the one the
  // accepted drop left.
  OpenSource(dir.Write("settings.eep", IntelHexText(Pattern(8, 1), false)));
  EXPECT_FALSE(Drop(hex, Qt::MoveAction, Qt::MoveAction));
  EXPECT_TRUE(state.EepromFileLoaded);
}

TEST_F(BenchComfortTest, RecentFilesAndTheLastFolderAreRemembered) {
  const std::string first = dir.Write("a.hex", IntelHexText(Pattern(16, 1), true));
  const std::string second = dir.Write("b.eep", IntelHexText(Pattern(16, 2), false));
  OpenSource(first);
  OpenSource(second);
  ASSERT_EQ(dialogs.StartFolders.size(), 2u);
  EXPECT_EQ(dialogs.StartFolders[1].toStdString(), dir.Path());

  // Names in the list, each with its folder in the tooltip.
  QMenu* menu = RecentFiles();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->toolTipsVisible());
  ASSERT_EQ(menu->actions().size(), 2);
  // The newest comes first: b.eep was opened after a.hex.
  EXPECT_EQ(menu->actions()[0]->text(), "b.eep");
  EXPECT_EQ(menu->actions()[0]->toolTip().toStdString(), second);
  EXPECT_EQ(menu->actions()[1]->text(), "a.hex");
  EXPECT_EQ(menu->actions()[1]->toolTip().toStdString(), first);
  // Picking a.hex also moves it to the top, which the restarted window shows below.
  menu->actions()[1]->trigger();
  menu->hide();
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), first);
  EXPECT_TRUE(state.FlashFileLoaded);

  // A window started later starts where this one left off.
  form.reset();
  // Torn down from the top: the window uses the transceiver, and the transceiver uses the port.
  transceiver.reset();
  port.Close();
  ASSERT_TRUE(Start());
  EXPECT_EQ(RecentFiles()->actions()[0]->toolTip().toStdString(), first);
}

// A file deleted since it was opened leaves the list: at once when the list is shown, or
// when it is picked from a list shown before it went.
TEST_F(BenchComfortTest, DeletedFilesLeaveTheRecentList) {
  const std::string first = dir.Write("a.hex", IntelHexText(Pattern(16, 1), true));
  const std::string second = dir.Write("b.hex", IntelHexText(Pattern(16, 2), true));
  const std::string third = dir.Write("c.hex", IntelHexText(Pattern(16, 3), true));
  OpenSource(first);
  OpenSource(second);
  OpenSource(third);
  std::filesystem::remove(first);
  QMenu* menu = RecentFiles();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "c.hex");
  EXPECT_EQ(menu->actions()[1]->text(), "b.hex");

  // The menu is already open, so its entry for b.hex outlives the file, and picking it has to
  // report the failure and drop the entry.
  std::filesystem::remove(second);
  menu->actions()[1]->trigger();
  menu->hide();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot open file " + second});
  menu = RecentFiles();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "c.hex");
}

TEST_F(BenchComfortTest, DevicePopupIsWideEnoughForNamesWithAddresses) {
  QAbstractItemView* popup = DeviceList()->view();
  const QFontMetrics metrics(DeviceList()->font());
  // Measured in the list's own font. The address widens the popup only: the item's text stays the
  // bare name, and 17 is kept as the item's data.
  EXPECT_GT(popup->minimumWidth(), metrics.horizontalAdvance("Mega328P (17)"));
  EXPECT_EQ(DeviceList()->itemText(1), "Mega328P");
  EXPECT_EQ(DeviceList()->itemData(1).toInt(), 17);
}

}  // namespace
