/*
 * Shows errors and yes-or-no questions in modal Qt boxes; both questions share Ask() and differ
 * only in the button that Enter presses.
 */
#include "app/qtmessageboxes.h"

#include <QMessageBox>

void QtMessageBoxes::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  // The default format guesses from the content whether a text is markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

namespace {

bool Ask(QWidget* parent, const QString& caption, const QString& text,
         QMessageBox::StandardButton defaultButton) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  // Escape or closing the box counts as No, the only button with a rejecting role.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace

bool QtMessageBoxes::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
  return Ask(parent, caption, text, QMessageBox::Yes);
}

bool QtMessageBoxes::AskYesNoDefaultNo(QWidget* parent, const QString& caption,
                                       const QString& text) {
  return Ask(parent, caption, text, QMessageBox::No);
}
