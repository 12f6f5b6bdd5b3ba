/*
 * Pins down how the main window looks and takes the keyboard: the place, caption and font of its
 * controls, the fixed window size, the status bar's panels, the Tab order, Escape and the lamp
 * images. Most tests start the window through the shared fixture, then look widgets up by object
 * name and compare them with a table, so renaming a widget breaks them as surely as moving it. The
 * lamp image test needs no window and reads single pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include "app/keeponscreen.h"
#include "app/lampslist.h"
#include "app/statusbar.h"
#include "windowfixture.h"

namespace {

using WindowLayoutTest = WindowFixture;

// One row of the control table. Place is relative to the parent widget, not to the window, so
// moving a group box leaves the rows of its children as they are.
struct Control {
  const char* Name;
  const char* Parent;
  QRect Place;
  const char* Caption;  // null: not a captioned control
  int FontPixels;       // 0: not checked
  bool Enabled;
};

// The window's control table: names, parents, places and sizes in pixels, captions,
// fonts and the enabled state when the window first shows.
TEST_F(WindowLayoutTest, ControlsStandWhereTheTableSays) {
  ASSERT_TRUE(Start());
  const Control controls[] = {
      {"FileGroupBox", "MainForm", {8, 8, 329, 89}, "Source File", 13, true},
      {"FileNamePanel", "FileGroupBox", {8, 16, 313, 25}, nullptr, 0, true},
      {"FileNameLabel", "FileNamePanel", {0, 4, 309, 16}, "", 13, true},
      {"OpenFileButton", "FileGroupBox", {236, 52, 75, 25}, "Open File", 11, true},
      {"AboutButton", "FileGroupBox", {16, 52, 25, 25}, "?", 13, true},
      {"SaveFileButton", "FileGroupBox", {156, 52, 75, 25}, "Save As...", 11, false},
      {"LogButton", "FileGroupBox", {48, 52, 50, 25}, "Log", 11, true},
      {"DeviceGroupBox", "MainForm", {8, 100, 329, 117}, "Device", 13, true},
      {"DevicePanel", "DeviceGroupBox", {8, 16, 153, 93}, nullptr, 0, true},
      {"DeviceComboBox", "DevicePanel", {16, 36, 117, 20}, nullptr, 11, true},
      {"SeveralNodesButton", "DevicePanel", {16, 64, 117, 22}, "Several nodes...", 11, true},
      {"DeviceTypePanel", "DeviceGroupBox", {164, 16, 157, 93}, nullptr, 0, true},
      {"DeviceTypeStaticText", "DeviceTypePanel", {8, 8, 137, 21}, "", 13, true},
      {"ConnectPanel", "DeviceTypePanel", {8, 36, 137, 45}, nullptr, 0, true},
      {"ConnectLamp", "ConnectPanel", {12, 8, 25, 25}, nullptr, 0, true},
      {"ConnectLabel", "ConnectPanel", {56, 12, 61, 25}, "Connect", 13, true},
      {"TransmitterGroupBox", "MainForm", {8, 220, 329, 213}, "Transceiver", 13, true},
      {"ProgressBar", "TransmitterGroupBox", {8, 20, 229, 25}, nullptr, 0, true},
      {"CancelButton", "TransmitterGroupBox", {244, 20, 75, 25}, "Cancel", 11, true},
      {"FlashGroupBox", "TransmitterGroupBox", {8, 48, 313, 77}, "Flash", 13, true},
      {"FlashPanel", "FlashGroupBox", {12, 20, 289, 45}, nullptr, 0, true},
      {"WriteFlashButton", "FlashPanel", {12, 8, 76, 25}, "Write", 13, false},
      {"ReadFlashButton", "FlashPanel", {104, 8, 76, 25}, "Read", 13, false},
      {"VerifyFlashButton", "FlashPanel", {196, 8, 75, 25}, "Verify", 13, false},
      {"EEPGroupBox", "TransmitterGroupBox", {8, 128, 313, 77}, "EEPROM", 13, true},
      {"EepPanel", "EEPGroupBox", {12, 20, 289, 45}, nullptr, 0, true},
      {"WriteEEPButton", "EepPanel", {12, 8, 76, 25}, "Write", 13, false},
      {"ReadEEPButton", "EepPanel", {104, 8, 76, 25}, "Read", 13, false},
      {"VerifyEEPButton", "EepPanel", {196, 8, 76, 25}, "Verify", 13, false},
      {"StatusBar", "MainForm", {0, 434, 345, 25}, nullptr, 0, true},
  };
  // Widgets are looked up by name anywhere below the window; the parent is then compared
  // separately, so a control that slipped into another group is caught even if its coordinates
  // still match.
  for (const Control& c : controls) {
    SCOPED_TRACE(c.Name);
    auto* widget = form->findChild<QWidget*>(c.Name);
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.Parent);
    EXPECT_EQ(widget->geometry(), c.Place);
    // Qt reports a widget as disabled when an ancestor is, so a disabled group would show up here
    // in the rows of its children as well.
    EXPECT_EQ(widget->isEnabled(), c.Enabled);
    if (c.FontPixels != 0) {
      EXPECT_EQ(widget->font().pixelSize(), c.FontPixels);
      EXPECT_TRUE(widget->font().bold());
      EXPECT_EQ(widget->font().family(), "Arial");
    }
    // Null skips the check, while an empty caption in the table demands that the label starts out
    // empty.
    if (c.Caption == nullptr) continue;
    // At most one of the three casts below succeeds, since a widget is a button, a label or a
    // group box. A captioned row of another type would leave this empty and fail the comparison.
    QString caption;
    // The '&' before a button's Alt letter underlines it; it is not part of the caption.
    if (auto* button = qobject_cast<QPushButton*>(widget)) caption = button->text().remove('&');
    if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) caption = box->title();
    EXPECT_EQ(caption.toStdString(), c.Caption);
  }
  auto* progress = form->findChild<QProgressBar*>("ProgressBar");
  EXPECT_EQ(progress->minimum(), 0);
  EXPECT_EQ(progress->maximum(), 100);
  EXPECT_EQ(progress->value(), 0);
  EXPECT_EQ(DeviceList()->maxVisibleItems(), 10);
  // The row height comes from the list's item delegate, so it is asked for directly; no popup has
  // to be opened to measure it.
  QStyleOptionViewItem option;
  EXPECT_EQ(
      DeviceList()->itemDelegate()->sizeHint(option, DeviceList()->model()->index(0, 0)).height(),
      14);
  EXPECT_FALSE(DeviceList()->isEditable());
  EXPECT_EQ(Label("DeviceTypeStaticText")->alignment(), Qt::AlignCenter);
  EXPECT_FALSE(Button("CancelButton")->icon().isNull());
}

TEST_F(WindowLayoutTest, WindowIsFixedWithItsCaptionAndIcon) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(form->windowTitle(), "Tarvelin v2.2");
  EXPECT_EQ(form->size(), QSize(345, 459));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(form->minimumSize(), QSize(345, 459));
  EXPECT_EQ(form->maximumSize(), QSize(345, 459));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(form->windowIcon().isNull());
  // At (756, 144), unless that would put part of it off the screen's available area.
  const QRect available = form->screen()->availableGeometry();
  // The whole frame counts here, title bar included, because pos() is the frame's corner too. A
  // test screen may be too small for the wanted place; then it is enough that the frame lies
  // inside the area.
  if (available.contains(QRect(QPoint(756, 144), form->frameGeometry().size()))) {
    EXPECT_EQ(form->pos(), QPoint(756, 144));
  } else {
    EXPECT_TRUE(available.contains(form->frameGeometry()));
  }
  EXPECT_EQ(form->font().pixelSize(), 11);
  EXPECT_TRUE(form->font().bold());

  // The last panel runs to the bar's right edge: 345 - 80 - 120 pixels. (The test's port
  // name is a long path, for which the first panel grows.)
  form->findChild<StatusBar*>("StatusBar")->SetText(0, "Port COM1");
  // The three add up to the window's 345 pixels. Each panel must start where the widths before it
  // end, at 0, 80 and 200, but may itself be up to 2 pixels narrower, which leaves room for a gap
  // between panels.
  const int widths[] = {80, 120, 145};
  int left = 0;
  for (int i = 0; i < 3; ++i) {
    QLabel* panel = Label(QStringLiteral("StatusPanel%1").arg(i).toLatin1().constData());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget()->objectName(), "StatusBar");
    EXPECT_EQ(panel->x(), left);
    EXPECT_LE(panel->width(), widths[i]);
    EXPECT_GE(panel->width(), widths[i] - 2);
    EXPECT_EQ(panel->alignment(), Qt::AlignCenter);
    left += widths[i];
  }
  // QRect::right() is the last pixel inside the rectangle, hence the + 1 to compare it with a
  // width.
  EXPECT_EQ(Label("StatusPanel2")->geometry().right() + 1,
            form->findChild<StatusBar*>("StatusBar")->width());
}

// A text for one status panel and what should be seen of it. Start and End are checked instead of
// the exact result, because where the cut falls depends on the font's measures.
struct PanelText {
  const char* Name;
  int Panel;
  const char* Text;
  const char* Start;  // the shown text begins with it
  const char* End;    // and ends with it
  bool Cut;           // with an ellipsis inside, and the whole text in the tooltip
};

// Text too wide for its panel is cut in the middle with an ellipsis and shown whole as a
// tooltip, so that the part telling adapters apart stays.
TEST_F(WindowLayoutTest, TextTooWideForItsStatusPanelIsCut) {
  ASSERT_TRUE(Start());
  // The two texts that fit have themselves as both Start and End, and so must appear unchanged.
  const PanelText cases[] = {
      {"adapter by id", 0, "Port /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
       "Port /", "port0", true},
      {"short port", 0, "Port A", "Port A", "Port A", false},
      {"out-of-range address", 2, "Try to request addr: 25800", "Try to request addr: 25800",
       "Try to request addr: 25800", false},
      {"long outcome", 2, "Attempt of access out of limits of resolved address space.",
       "Attempt of", "space.", true},
  };
  auto* bar = form->findChild<StatusBar*>("StatusBar");
  for (const PanelText& c : cases) {
    SCOPED_TRACE(c.Name);
    bar->SetText(c.Panel, c.Text);
    // Text() gives back what was set, not the shortened form, so callers that read an outcome from
    // the bar do not depend on its width.
    EXPECT_EQ(bar->Text(c.Panel).toStdString(), c.Text);
    QLabel* panel = bar->Panel(c.Panel);
    const QString shown = panel->text();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.Start))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.End))) << shown.toStdString();
    // U+2026 is the single ellipsis character; three dots would not count.
    EXPECT_EQ(shown.contains(QChar(0x2026)), c.Cut) << shown.toStdString();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
    // A text that fits must have an empty tooltip. As the short port follows the long adapter name
    // in the same panel, this also shows that the earlier tooltip is cleared.
    EXPECT_EQ(panel->toolTip().toStdString(), c.Cut ? c.Text : "");
  }
}

// Outcomes quote paths: every panel shows a tag in its text as written.
TEST_F(WindowLayoutTest, StatusPanelsShowTheirTextAsWritten) {
  ASSERT_TRUE(Start());
  auto* bar = form->findChild<StatusBar*>("StatusBar");
  for (int i = 0; i < StatusBar::PanelCount; ++i) {
    SCOPED_TRACE(i);
    bar->SetText(i, "<b>A</b>");
    EXPECT_EQ(bar->Panel(i)->text(), "<b>A</b>");
    EXPECT_TRUE(ShowsAsWritten(*bar->Panel(i)));
  }
}

// Tab walks OpenFile, ?, Log, Save As, the device list, Several nodes, Cancel, then
// Write, Read, Verify and Write + Verify of flash and of EEPROM; nothing else takes the
// focus.
TEST_F(WindowLayoutTest, FocusOrder) {
  ASSERT_TRUE(Start());
  const char* order[] = {"OpenFileButton",
                         "AboutButton",
                         "LogButton",
                         "SaveFileButton",
                         "DeviceComboBox",
                         "SeveralNodesButton",
                         "CancelButton",
                         "WriteFlashButton",
                         "ReadFlashButton",
                         "VerifyFlashButton",
                         "WriteVerifyFlashCheckBox",
                         "WriteEEPButton",
                         "ReadEEPButton",
                         "VerifyEEPButton",
                         "WriteVerifyEEPCheckBox"};
  // Tab passes over disabled widgets, and several of these are disabled when the window opens, so
  // all are enabled to walk the full chain.
  for (const char* name : order) form->findChild<QWidget*>(name)->setEnabled(true);
  form->activateWindow();
  // Keyboard focus belongs to the active window; until it is active, focusWidget() may be null.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->findChild<QWidget*>(order[0])->setFocus();
  // Each round checks the focus first and then presses Tab, so the last round tabs away from the
  // final check box and the check after the loop sees the chain close at its start.
  for (std::size_t i = 0; i < std::size(order); ++i) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), order[i]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), order[0]);
}

TEST_F(WindowLayoutTest, EscapePressesCancel) {
  ASSERT_TRUE(Start());
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // The spy has to exist before the key is pressed, as it records only signals sent from then on.
  // The key goes to the window, not to the button, since Escape must work wherever the focus is.
  QSignalSpy clicks(Button("CancelButton"), &QPushButton::clicked);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(StatusText(), "");  // nothing was waiting: Cancel does nothing
}

TEST(LampsListTest, ColourSquareInABlackBezelWithTransparentLines) {
  const LampsList lamps;
  // In the order of the lamp indexes: 0 grey, before anything was identified, 1 green for a
  // connected device, 2 red for one that did not answer.
  const QColor colours[] = {QColor(128, 128, 128), QColor(0, 255, 0), QColor(255, 0, 0)};
  for (std::uint8_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    // A format with an alpha channel, so that the transparent lines can be told from black pixels.
    const QImage image = lamps.Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(25, 25));
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    // The coloured square: 4..20 both ways.
    for (int i = 4; i <= 20; ++i) {
      // The top edge, the right edge and the middle column stand for the whole square; together
      // they show its extent and that it is filled.
      EXPECT_EQ(at(i, 4), colours[index]);
      EXPECT_EQ(at(20, i), colours[index]);
      EXPECT_EQ(at(12, i), colours[index]);
    }
    // The outline one pixel outside it, and the diagonals to the image's corners.
    for (int i = 3; i <= 21; ++i) {
      EXPECT_EQ(at(i, 3).alpha(), 0);
      EXPECT_EQ(at(i, 21).alpha(), 0);
      EXPECT_EQ(at(3, i).alpha(), 0);
      EXPECT_EQ(at(21, i).alpha(), 0);
    }
    // The image is 25 pixels wide, so 24 - i mirrors i. Three steps from each corner, 0 to 2, meet
    // the outline at 3.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(at(i, i).alpha(), 0);
      EXPECT_EQ(at(24 - i, i).alpha(), 0);
      EXPECT_EQ(at(i, 24 - i).alpha(), 0);
      EXPECT_EQ(at(24 - i, 24 - i).alpha(), 0);
    }
    // The bezel between the lines is black.
    for (QPoint p : {QPoint(12, 0), QPoint(12, 2), QPoint(0, 12), QPoint(22, 12), QPoint(24, 12),
                     QPoint(12, 23), QPoint(1, 0), QPoint(2, 1), QPoint(1, 2)})
      EXPECT_EQ(at(p.x(), p.y()), QColor(Qt::black)) << p.x() << "," << p.y();
  }
}

TEST_F(WindowLayoutTest, SetLampDrawsTheImageOnConnectLamp) {
  ASSERT_TRUE(Start());
  const LampsList lamps;
  // Grey comes last so that it is drawn over another lamp; tested first, it could pass just
  // because the window starts with it.
  for (std::uint8_t index : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{0}}) {
    form->SetLamp(index);
    const QPixmap pixmap = Label("ConnectLamp")->pixmap();
    EXPECT_EQ(pixmap.toImage(), lamps.Image(index).toImage());
    EXPECT_EQ(form->LampIndex(), index);
  }
}

}  // namespace
