#pragma once

#include <QString>

#include "app/filedialogs.h"

// The real dialogs: QFileDialog, modal, resizable.
class QtFileDialogs : public FileDialogs {
 public:
  void SetStartFolder(const QString& folder) override { startFolder_ = folder; }
  std::optional<std::string> GetOpenFileName(QWidget* parent, const QString& filter) override;
  std::optional<std::string> GetSaveFileName(QWidget* parent, const QString& filter,
                                             const QString& defaultExtension) override;

 private:
  QString startFolder_;
};

// "Intel HEX format|*.hex; *.eep" in Qt's form: "Intel HEX format (*.hex *.eep)"; more
// pairs ("...|Binary image|*.bin") become more filters, joined by ";;".
QString QtNameFilter(const QString& filter);
