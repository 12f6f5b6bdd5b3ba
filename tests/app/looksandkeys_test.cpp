// How the window looks and answers the keyboard beyond its control table: mnemonics,
// Enter on a button, the progress bar's text, the status panels, the log panel, a small
// screen, the desktop entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/keeponscreen.h"
#include "app/statusbar.h"
#include "app/tlogform.h"
#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

using LooksAndKeysTest = WindowFixture;

// The letter after '&' in a caption; 0 when it has none.
QChar Mnemonic(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1].toLower();
    ++i;
  }
  return QChar();
}

// Every button has its own Alt letter; Write, Read and Verify of the two groups too.
TEST_F(LooksAndKeysTest, EveryButtonHasAMnemonicOfItsOwn) {
  ASSERT_TRUE(Start());
  std::map<QChar, std::string> taken;
  for (const char* name :
       {"OpenFileButton", "SaveFileButton", "LogButton", "SeveralNodesButton", "CancelButton",
        "WriteFlashButton", "ReadFlashButton", "VerifyFlashButton", "WriteEEPButton",
        "ReadEEPButton", "VerifyEEPButton"}) {
    SCOPED_TRACE(name);
    const QChar letter = Mnemonic(Button(name)->text());
    ASSERT_FALSE(letter.isNull()) << Button(name)->text().toStdString();
    EXPECT_TRUE(taken.emplace(letter, name).second)
        << "Alt+" << QString(letter).toStdString() << " is " << taken[letter];
  }
  // The check boxes' letters do not clash with them either.
  for (const char* name : {"WriteVerifyFlashCheckBox", "WriteVerifyEEPCheckBox"}) {
    const QChar letter = Mnemonic(form->findChild<QAbstractButton*>(name)->text());
    if (letter.isNull()) continue;
    EXPECT_TRUE(taken.emplace(letter, name).second) << name;
  }

  // Alt+letter presses the button.
  Select(0);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QSignalSpy clicks(Button("ReadEEPButton"), &QPushButton::clicked);
  const QChar letter = Mnemonic(Button("ReadEEPButton")->text());
  QTest::keyClick(form.get(), letter.toLatin1(), Qt::AltModifier);
  EXPECT_TRUE(ProcessEventsUntil([&] { return clicks.count() == 1; }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->OperationRunning(); }));
}

// Enter on the focused button does what Space does, so that after an operation the focus
// on its button repeats it.
TEST_F(LooksAndKeysTest, EnterOnAFocusedButtonPressesIt) {
  ASSERT_TRUE(Start());
  Select(0);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    for (const char* name : {"ReadEEPButton", "LogButton"}) {
      SCOPED_TRACE(name);
      QPushButton* button = Button(name);
      button->setFocus();
      QSignalSpy clicks(button, &QPushButton::clicked);
      QTest::keyClick(button, key);
      EXPECT_TRUE(ProcessEventsUntil([&] { return clicks.count() == 1; }));
      ASSERT_TRUE(ProcessEventsUntil([&] { return !form->OperationRunning(); }));
    }
  }
}

// The text stays inside the bar, whatever the style: the style that draws it beside the
// bar would leave the bar itself some 30 pixels wide.
TEST_F(LooksAndKeysTest, TheProgressBarKeepsItsWidthWithItsTextInside) {
  ASSERT_TRUE(Start());
  auto* bar = form->findChild<QProgressBar*>("ProgressBar");
  std::unique_ptr<QStyle> beside(QStyleFactory::create(QStringLiteral("Windows")));
  ASSERT_NE(beside, nullptr);
  bar->setStyle(beside.get());
  bar->setMaximum(10);
  bar->setValue(10);
  bar->setFormat(QStringLiteral("page 1023 (1024 of 1024), 1:05 left"));
  bar->setTextVisible(true);
  const QImage image = bar->grab().toImage();
  const QColor chunk = bar->palette().color(QPalette::Highlight);
  int filled = 0;
  for (int x = bar->width() - 40; x < bar->width() - 2; ++x) {
    for (int y = 2; y < bar->height() - 2; ++y) filled += image.pixelColor(x, y) == chunk ? 1 : 0;
  }
  EXPECT_GT(filled, 40) << "the right end of a full bar is not filled";
  bar->setStyle(nullptr);
}

struct PanelFit {
  const char* Name;
  int Panel;
  const char* Text;
  bool Whole;  // shown without an ellipsis
};

// The port and baud panels grow for the usual port names (the outcome panel keeps room for
// "Complete successfully"); what still does not fit is cut in the middle, whole in the
// tooltip.
TEST_F(LooksAndKeysTest, StatusPanelsShowUsualTextsWholeAndCutTheRestInTheMiddle) {
  ASSERT_TRUE(Start());
  const PanelFit cases[] = {
      {"example configuration", 0, "Port sim:bus.cfg", true},
      {"USB adapter", 0, "Port /dev/ttyUSB0", true},
      {"CDC adapter", 0, "Port /dev/ttyACM0", true},
      {"Windows port", 0, "Port COM12", true},
      {"fast line", 1, "Baud Rate 115200 bps", true},
      {"outcome", 2, "Complete successfully", true},
      {"adapter by id", 0, "Port /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
       false},
      {"long outcome", 2, "Attempt of access out of limits of resolved address space.", false},
  };
  auto* bar = form->findChild<StatusBar*>("StatusBar");
  for (const PanelFit& c : cases) {
    SCOPED_TRACE(c.Name);
    bar->SetText(0, "Port /dev/ttyUSB0");
    bar->SetText(1, "Baud Rate 115200 bps");
    bar->SetText(c.Panel, c.Text);
    QLabel* panel = bar->Panel(c.Panel);
    const QString shown = panel->text();
    EXPECT_EQ(shown == c.Text, c.Whole) << shown.toStdString();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
    if (c.Whole) {
      EXPECT_EQ(panel->toolTip(), "");
      continue;
    }
    const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
    EXPECT_GT(ellipsis, 0) << shown.toStdString();
    EXPECT_LT(ellipsis, shown.size() - 1) << "cut at the end: " << shown.toStdString();
    EXPECT_EQ(panel->toolTip().toStdString(), c.Text);
  }
  // The panels still fill the bar side by side, and "Complete successfully" fits.
  EXPECT_EQ(bar->Panel(1)->x(), bar->Panel(0)->x() + bar->Panel(0)->width() + 2);
  EXPECT_EQ(bar->Panel(2)->x() + bar->Panel(2)->width(), bar->width());
}

// The log panel opens at the left end of its rows, newest last, under column headings.
TEST_F(LooksAndKeysTest, TheLogPanelOpensAtTheLeftWithColumnHeadings) {
  ASSERT_TRUE(Start());
  Select(0);
  const std::string firmware =
      dir.Write("a-firmware-file-with-a-name-long-enough-to-need-scrolling-to-the-right.hex",
                IntelHexText(Pattern(64, 7), true));
  OpenSource(firmware);
  for (int i = 0; i < 30; ++i) ClickAndWait("VerifyFlashButton");
  Click("LogButton");
  auto* panel = form->findChild<TLogForm*>("LogForm");
  ASSERT_NE(panel, nullptr);
  auto* table = panel->findChild<QTableWidget*>("LogTable");
  ASSERT_NE(table, nullptr);
  QStringList headings;
  for (int column = 0; column < table->columnCount(); ++column)
    headings << table->horizontalHeaderItem(column)->text();
  EXPECT_EQ(headings.join(", "), "Time, Node, Model, Operation, File, SHA-256, Outcome, Seconds");
  EXPECT_TRUE(table->horizontalHeader()->isVisible());
  EXPECT_EQ(table->rowCount(), 30);
  EXPECT_GT(table->horizontalScrollBar()->maximum(), 0) << "rows fit; nothing to test";
  EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum());
}

// Placed before the window manager has framed the window (no frame known yet), a title bar
// is allowed for above the client area, so that it never lands above the screen.
TEST(WindowPositionTest, TheTitleBarStaysOnTheScreen) {
  struct Case {
    const char* name;
    QRect client;
    QMargins frame;
    QRect available;
    QPoint move;  // what move() is given
  };
  const Case cases[] = {
      {"fits, frame known", {756, 144, 345, 459}, {4, 24, 4, 4}, {0, 0, 1920, 1040}, {752, 120}},
      {"fits, frame not yet known", {756, 144, 345, 459}, {}, {0, 0, 1920, 1040}, {756, 144}},
      {"too low, frame known", {756, 400, 345, 459}, {4, 24, 4, 4}, {0, 0, 1280, 700}, {752, 213}},
      {"too low, frame not yet known", {756, 400, 345, 459}, {}, {0, 0, 1280, 700}, {756, 241}},
      {"taller than the area", {100, 100, 345, 459}, {}, {0, 0, 683, 400}, {100, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowPosition(c.client, c.frame, c.available, 24), c.move);
  }
}

// 1024 x 600 at a scale factor of 1.5 leaves about 683 x 400: the window fits its height to
// the area and scrolls its controls, so that its title bar and its status bar stay in view.
TEST_F(LooksAndKeysTest, OnAScreenTooLowTheWindowFitsAndScrolls) {
  ASSERT_TRUE(Start());
  const QRect available(0, 0, 683, 400);
  form->FitToScreen(available);
  const int frameHeight = form->frameGeometry().height() - form->geometry().height();
  const int title = frameHeight > 0 ? 0 : 24;
  EXPECT_LE(form->frameGeometry().height() + title, available.height());
  auto* scroll = form->findChild<QScrollBar*>("ClientScrollBar");
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->isVisible());
  EXPECT_EQ(scroll->maximum(), 459 - form->height());
  auto* status = form->findChild<QWidget*>("StatusBar");
  scroll->setValue(scroll->maximum());
  EXPECT_EQ(status->geometry().bottom() + 1, form->height());
  EXPECT_LE(status->geometry().right() + 1, scroll->x());
  scroll->setValue(0);
  EXPECT_EQ(form->findChild<QWidget*>("FileGroupBox")->geometry(), QRect(8, 8, 329, 89));

  // Where the window fits, nothing scrolls.
  form->FitToScreen(QRect(0, 0, 1920, 1040));
  EXPECT_FALSE(scroll->isVisible());
  EXPECT_EQ(form->size(), QSize(345, 459));
  EXPECT_EQ(status->geometry(), QRect(0, 434, 345, 25));
}

// One main category, as desktop-file-validate wants it (run where it is installed).
TEST(DesktopEntryTest, ValidatesWithOneMainCategory) {
  std::ifstream file(TARVELIN_DESKTOP_FILE);
  ASSERT_TRUE(file.good()) << TARVELIN_DESKTOP_FILE;
  std::string line;
  std::string categories;
  while (std::getline(file, line))
    if (line.starts_with("Categories=")) categories = line.substr(11);
  const std::set<std::string> main{"AudioVideo", "Audio",    "Video",   "Development", "Education",
                                   "Game",       "Graphics", "Network", "Office",      "Science",
                                   "Settings",   "System",   "Utility"};
  int mains = 0;
  std::stringstream list(categories);
  for (std::string category; std::getline(list, category, ';');)
    mains += main.count(category) != 0 ? 1 : 0;
  EXPECT_EQ(mains, 1) << categories;

  QProcess validate;
  validate.start(QStringLiteral("desktop-file-validate"), {QStringLiteral(TARVELIN_DESKTOP_FILE)});
  if (!validate.waitForStarted()) GTEST_SKIP() << "desktop-file-validate is not installed";
  ASSERT_TRUE(validate.waitForFinished());
  EXPECT_EQ(validate.exitCode(), 0);
  EXPECT_EQ(validate.readAll().toStdString(), "");
}

}  // namespace
