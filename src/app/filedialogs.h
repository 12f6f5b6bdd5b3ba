#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

// The open and save dialogs, behind an interface so that tests pick files from a
// script. Filters are written "Description|*.a; *.b", pairs joined by "|". Paths come back as the
// bytes the file system knows; nothing when the user cancels.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The folder the next open dialog starts in; empty for the dialog's own choice.
  virtual void SetStartFolder(const QString& folder) { (void)folder; }
  // The user may also type the name of a file that does not exist.
  virtual std::optional<std::string> GetOpenFileName(QWidget* parent, const QString& filter) = 0;
  // A name typed without extension gets the default extension. Asks before an existing
  // file is replaced; No returns to the dialog.
  virtual std::optional<std::string> GetSaveFileName(QWidget* parent, const QString& filter,
                                                     const QString& defaultExtension) = 0;
};
