#pragma once

#include "app/messageboxes.h"

// The real boxes: QMessageBox, modal, on the user-interface thread. Texts quote paths and
// model texts, which may hold '<': they are shown as written, never read as markup.
class QtMessageBoxes : public MessageBoxes {
 public:
  void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNoDefaultNo(QWidget* parent, const QString& caption, const QString& text) override;
};
