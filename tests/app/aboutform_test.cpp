/*
 * Checks the about box in three steps: its fixed layout against a table, what clicks in it do, and
 * its modal run from the main window. The first two tests build the box alone; the third hangs it
 * on the fixture's window and drives it from a timer while it is open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/taboutform.h"
#include "windowfixture.h"

namespace {

// One expected label: Name is the object name that findChild looks up, and Place is x, y, width
// and height within the box.
struct AboutLabel {
  const char* Name;
  QRect Place;
  const char* Text;
  int FontPixels;
  bool Bold;
};

TEST(AboutFormTest, LabelsAndButtonStandWhereTheTableSays) {
  TAboutForm about(nullptr);
  EXPECT_EQ(about.windowTitle(), "About Tarvelin");
  EXPECT_EQ(about.size(), QSize(293, 244));
  // Equal limits mean that the user cannot resize the box.
  EXPECT_EQ(about.minimumSize(), about.maximumSize());
  EXPECT_EQ(about.pos(), QPoint(558, 168));
  EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  const AboutLabel labels[] = {
      {"Label1", {32, 8, 229, 24}, "Tarvelin v2.2", 21, true},
      {"Label2", {8, 44, 277, 21}, "Use with program qrvn2.asm or qrvn2m.asm", 13, false},
      {"Label3", {8, 68, 277, 21}, "for microcontrollers ATmega.", 13, false},
      {"Label4", {8, 136, 277, 17}, "Autor: Tarvelin project", 13, false},
      {"Label6", {8, 156, 277, 16}, "tarvelin@tarvelin.example", 13, false},
      {"Label5", {8, 180, 277, 17}, "https://tarvelin.example/", 13, false},
  };
  for (const AboutLabel& l : labels) {
    SCOPED_TRACE(l.Name);
    auto* label = about.findChild<QLabel*>(l.Name);
    // The lines below dereference the pointer, so a missing label has to end the test here.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), l.Place);
    EXPECT_EQ(label->text().toStdString(), l.Text);
    EXPECT_EQ(label->font().pixelSize(), l.FontPixels);
    EXPECT_EQ(label->font().bold(), l.Bold);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
  }
  auto* ok = about.findChild<QPushButton*>("Button1");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->geometry(), QRect(108, 208, 75, 25));
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_TRUE(ok->font().bold());
  EXPECT_EQ(ok->font().pixelSize(), 13);
}

// Only a click on the web address opens it; the box stays open after it.
TEST(AboutFormTest, ClickingTheWebAddressOpensItAndOnlyThat) {
  // The callback records each address asked for, so the test can count the requests.
  std::vector<QUrl> opened;
  TAboutForm about([&](const QUrl& url) { opened.push_back(url); });
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label6"})
    QTest::mouseClick(about.findChild<QLabel*>(name), Qt::LeftButton);
  // Checked before Label5 is clicked, so that an address opened by another label cannot pass for
  // the right one.
  EXPECT_TRUE(opened.empty());
  QTest::mouseClick(about.findChild<QLabel*>("Label5"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://tarvelin.example/"));
  EXPECT_TRUE(about.isVisible());
  QTest::mouseClick(about.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  // Accepted tells that the button ended the dialog by accepting it, not merely by hiding it.
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

using AboutButtonTest = WindowFixture;

// "?" shows the box modally; the main window takes no input until OK closes it, then it
// is as it was. The same box is shown again on the next click.
TEST_F(AboutButtonTest, QuestionMarkShowsTheBoxModally) {
  ASSERT_TRUE(Start());
  // A local object with a parent: it is destroyed when the test body ends, ahead of the fixture's
  // form, so the form does not try to delete it.
  TAboutForm about([](const QUrl&) {}, form.get());
  form->SetAboutForm(&about);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Both flags start false, so a timer that never ran fails the test.
    bool wasModal = false;
    bool mainBlocked = false;
    // Queued before the click on "AboutButton", because that click returns only after the box has
    // closed; the timer fires in the box's own event loop.
    QTimer::singleShot(0, [&] {
      wasModal = QApplication::activeModalWidget() == &about;
      // A modal widget leaves itself and its descendants usable, so the main window is blocked
      // when it is neither of these.
      mainBlocked = !QApplication::activeModalWidget()->isAncestorOf(form.get()) &&
                    QApplication::activeModalWidget() != form.get();
      // A click on the main window's open button, through the window system as a user's
      // would come, does nothing while the box is up.
      QPushButton* open = Button("OpenFileButton");
      // The click goes to the whole window, so the button's centre is mapped to the form's
      // coordinates.
      QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                        open->mapTo(form.get(), open->rect().center()));
      // Closes the box; without it the outer click would not return.
      QTest::mouseClick(about.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    Click("AboutButton");
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(mainBlocked);
    // Each request for a file to open adds a filter, so an empty list shows that the click on the
    // open button had no effect.
    EXPECT_TRUE(dialogs.OpenFilters.empty());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(OperationButtons(), "000000");
    EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
  }
}

}  // namespace
