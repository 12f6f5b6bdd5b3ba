#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;

// The panel that shows the operation log: one readable row per line of the log file,
// the newest last, with the file's path above them. It is not modal; the window
// refreshes it after each operation while it is open.
class TLogForm : public QDialog {
  Q_OBJECT
 public:
  TLogForm(std::string path, QWidget* parent);

  // Reads the log file again and shows its last lines.
  void Refresh();
  // The rows shown, one per line.
  QString Rows() const;

  // One log line as a row: "2026-12-22T09:50:01Z  Pump (17)  ATmega328P  write-flash
  // fw.hex  sha256 0123abcd...  complete  3.2 s"; a line that is no log entry as written.
  static QString Row(const QByteArray& line);

 private:
  std::string path_;
  QLabel* pathLabel_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
};
