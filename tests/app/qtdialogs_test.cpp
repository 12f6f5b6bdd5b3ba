/*
 * Opens real Qt message boxes and compares what they show and return, then checks the conversion
 * of file filters to Qt's form. As a modal box blocks its caller, each test schedules the answer
 * first and then opens the box.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <utility>

#include "app/qtfiledialogs.h"
#include "app/qtmessageboxes.h"
#include "app/tarvelinapplication.h"

namespace {

// The order of the fields matters: AnswerNextBox fills them from one braced list.
struct SeenBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  // AutoText is also Qt's own default, so a box that never sets its format fails the PlainText
  // check.
  Qt::TextFormat Format = Qt::AutoText;
};

// Answers the next modal message box with a button, after noting what it showed.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton answer) {
  // The timer fires inside the box's own event loop, after this function has returned. So the
  // answer is captured by value, and seen must outlive the box.
  QTimer::singleShot(0, [&seen, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
            box->textFormat()};
    // The click ends the modal loop, so everything is read from the box before it.
    box->button(answer)->click();
  });
}

TEST(QtMessageBoxesTest, ErrorBoxHasTheErrorIconAndOneOkButton) {
  QtMessageBoxes boxes;
  SeenBox seen;
  AnswerNextBox(seen, QMessageBox::Ok);
  boxes.ShowError(nullptr, "Tarvelin v2.1", "Source file format error.");
  EXPECT_EQ(seen.Title, "Tarvelin v2.1");
  EXPECT_EQ(seen.Text, "Source file format error.");
  EXPECT_EQ(seen.Icon, QMessageBox::Critical);
  EXPECT_EQ(seen.Buttons, QMessageBox::Ok);
}

TEST(QtMessageBoxesTest, QuestionHasTheQuestionIconAndYesAndNo) {
  QtMessageBoxes boxes;
  // Both answers are tried, so a fixed return value would fail.
  for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
    SeenBox seen;
    AnswerNextBox(seen, answer);
    const bool yes = boxes.AskYesNo(nullptr, "Tarvelin v2.1",
                                    "Do you really want to rewrite firmware to device?");
    EXPECT_EQ(yes, answer == QMessageBox::Yes);
    EXPECT_EQ(seen.Icon, QMessageBox::Question);
    EXPECT_EQ(seen.Buttons, QMessageBox::Yes | QMessageBox::No);
  }
}

// Messages quote paths, which may hold a tag: every box shows its text as written.
TEST(QtMessageBoxesTest, TextWithATagIsShownAsWritten) {
  const QString text = "Cannot open file /home/ann/<b>fw</b>.hex";
  QtMessageBoxes boxes;
  const std::pair<QMessageBox::StandardButton, std::function<void()>> shows[] = {
      {QMessageBox::Ok, [&] { boxes.ShowError(nullptr, "Tarvelin v2.1", text); }},
      {QMessageBox::Yes, [&] { boxes.AskYesNo(nullptr, "Tarvelin v2.1", text); }},
      {QMessageBox::Ok, [&] { TarvelinApplication::ShowErrorBox(text.toStdString()); }},
  };
  for (const auto& [answer, show] : shows) {
    SeenBox seen;
    AnswerNextBox(seen, answer);
    show();
    EXPECT_EQ(seen.Text, text);
    EXPECT_EQ(seen.Format, Qt::PlainText);
  }
}

// The part after the bar goes into a last pair of parentheses with spaces for semicolons; text
// without a bar is unchanged.
TEST(QtFileDialogsTest, FiltersInQtForm) {
  EXPECT_EQ(QtNameFilter("Intel HEX format|*.hex; *.eep"), "Intel HEX format (*.hex *.eep)");
  EXPECT_EQ(QtNameFilter("EEPROM data (.eep)|*.eep"), "EEPROM data (.eep) (*.eep)");
  EXPECT_EQ(QtNameFilter("All (*)"), "All (*)");
}

}  // namespace
