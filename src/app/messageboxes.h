#pragma once

#include <QString>

class QWidget;

// The window's modal message boxes, behind an interface so that tests answer them
// from a script instead of a real modal dialog.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A modal box with the error icon and one OK button; returns when it is closed.
  virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A modal box with the question icon and the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The same question with No as the default button, for a question whose Yes throws
  // work away: Enter or a hurried click must not answer it.
  virtual bool AskYesNoDefaultNo(QWidget* parent, const QString& caption, const QString& text) {
    return AskYesNo(parent, caption, text);
  }
};
