#pragma once

#include "app/messageboxes.h"

// The real boxes: QMessageBox, modal, on the user-interface thread.
class QtMessageBoxes : public MessageBoxes {
 public:
  void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
};
