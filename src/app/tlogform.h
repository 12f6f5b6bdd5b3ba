#pragma once

#include <QDialog>
#include <QStringList>
#include <string>

class QLabel;
class QTableWidget;

// The panel that shows the operation log: one row per line of the log file under column
// headings, the newest last, with the file's path above them. It opens scrolled to the
// newest row and the left end of the rows. It is not modal; the window refreshes it after
// each operation while it is open.
class TLogForm : public QDialog {
  Q_OBJECT
 public:
  TLogForm(std::string path, QWidget* parent);

  // Reads the log file again and shows its last lines.
  void Refresh();
  // The rows shown, one per line, their cells as Row gives them.
  QString Rows() const;

  // The column headings: "Time", "Node", "Model", "Operation", "File", "SHA-256",
  // "Outcome", "Seconds".
  static QStringList Headings();
  // One log line's cells under those headings: "2026-12-22T09:50:01Z", "Pump (17)",
  // "ATmega328P", "write-flash", "fw.hex", "0123abcd...", "complete", "3.2 s"; a line that
  // is no log entry is its first cell as written.
  static QStringList Cells(const QByteArray& line);
  // The cells of a line as one row of text, two blanks between them.
  static QString Row(const QByteArray& line);

 private:
  std::string path_;
  QLabel* pathLabel_ = nullptr;
  QTableWidget* table_ = nullptr;
};
