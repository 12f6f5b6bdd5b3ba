#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

class BenchComfortTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    Select(0);
    ASSERT_TRUE(state.Connected);
  }

  // Drags a file onto the window and drops it; true when the window took it.
  bool Drop(const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return drop.isAccepted();
  }

  QMenu* RecentFiles() {
    QPushButton* open = Button("OpenFileButton");
    emit open->customContextMenuRequested(QPoint(5, 5));
    return form->findChild<QMenu*>("RecentFilesMenu");
  }
};

TEST_F(BenchComfortTest, WriteAndVerifyInOneClickAndTheFocusComesBack) {
  const std::vector<std::uint8_t> firmware = Pattern(500, 4);
  OpenSource(dir.Write("firmware.hex", IntelHexText(firmware, true)));
  form->findChild<QCheckBox*>("WriteVerifyFlashCheckBox")->setChecked(true);
  const int pageReads = Bus()->Counters(Mega16).PageReads[0];
  ClickAndWait("WriteFlashButton");
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return !form->OperationRunning() && StatusText() == "Flash write and verify complete";
  })) << StatusText().toStdString();
  EXPECT_GT(Bus()->Counters(Mega16).PageReads[0], pageReads);
  const std::vector<std::uint8_t> flash = Bus()->Flash(Mega16);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 500), firmware);
  EXPECT_EQ(form->focusWidget(), Button("WriteFlashButton"));
  EXPECT_EQ(OperationButtons(), "111010");
}

TEST_F(BenchComfortTest, ADroppedHexOrEepFileIsOpened) {
  const std::string eep = dir.Write("settings.eep", IntelHexText(Pattern(8, 1), false));
  EXPECT_TRUE(Drop(eep));
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), eep);
  EXPECT_TRUE(state.EepromFileLoaded);
  EXPECT_EQ(OperationButtons(), "010111");
  EXPECT_FALSE(Drop(dir.Write("notes.txt", "x")));
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), eep);
}

TEST_F(BenchComfortTest, RecentFilesAndTheLastFolderAreRemembered) {
  const std::string first = dir.Write("a.hex", IntelHexText(Pattern(16, 1), true));
  const std::string second = dir.Write("b.eep", IntelHexText(Pattern(16, 2), false));
  OpenSource(first);
  OpenSource(second);
  ASSERT_EQ(dialogs.StartFolders.size(), 2u);
  EXPECT_EQ(dialogs.StartFolders[1].toStdString(), dir.Path());

  QMenu* menu = RecentFiles();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), second);
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), first);
  menu->actions()[1]->trigger();
  menu->hide();
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), first);
  EXPECT_TRUE(state.FlashFileLoaded);

  // A window started later starts where this one left off.
  form.reset();
  transceiver.reset();
  port.Close();
  ASSERT_TRUE(Start());
  EXPECT_EQ(RecentFiles()->actions()[0]->text().toStdString(), first);
}

TEST_F(BenchComfortTest, DevicePopupIsWideEnoughForNamesWithAddresses) {
  QAbstractItemView* popup = DeviceList()->view();
  const QFontMetrics metrics(DeviceList()->font());
  EXPECT_GT(popup->minimumWidth(), metrics.horizontalAdvance("Mega328P (17)"));
  EXPECT_EQ(DeviceList()->itemText(1), "Mega328P");
  EXPECT_EQ(DeviceList()->itemData(1).toInt(), 17);
}

}  // namespace
