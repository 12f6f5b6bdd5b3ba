/*
 * Shows the end of a log file that holds one JSON object per line, as a table with the newest
 * entry at the bottom. The constructor only builds the empty table; Refresh reads the whole file
 * again at each call and has Cells turn each kept line into column texts. Rows and Row give the
 * same texts as plain strings, with two spaces between cells.
 */
#include "app/tlogform.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qtext.h"

namespace {

// More would make the panel slow to fill; the file keeps everything.
constexpr int ShownLines = 1000;
// How many leading characters of the sha256 text a row shows.
constexpr int ShortHash = 16;

}  // namespace

TLogForm::TLogForm(std::string path, QWidget* parent) : QDialog(parent), path_(std::move(path)) {
  setObjectName(QStringLiteral("LogForm"));
  setWindowTitle(QStringLiteral("Tarvelin log"));
  resize(760, 320);
  auto* layout = new QVBoxLayout(this);
  pathLabel_ = new QLabel(this);
  pathLabel_->setObjectName(QStringLiteral("LogPathLabel"));
  pathLabel_->setTextFormat(Qt::PlainText);
  pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The column count comes from Headings(), so a new heading widens the table by itself, but Cells
  // must then return its text at the same position.
  table_ = new QTableWidget(0, static_cast<int>(Headings().size()), this);
  table_->setObjectName(QStringLiteral("LogTable"));
  table_->setHorizontalHeaderLabels(Headings());
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(pathLabel_);
  layout->addWidget(table_);
}

void TLogForm::Refresh() {
  // Clearing first means that an empty path or a file that cannot be opened leaves an empty table,
  // not old rows.
  table_->setRowCount(0);
  if (path_.empty()) {
    pathLabel_->setText(QStringLiteral("No log is written."));
    return;
  }
  pathLabel_->setText(ToQt(path_));
  QFile file(QFile::decodeName(QByteArray::fromStdString(path_)));
  QList<QByteArray> lines;
  if (file.open(QIODevice::ReadOnly)) {
    // A file ending in a newline yields an empty last piece, which would otherwise become a blank
    // row.
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.trimmed().isEmpty()) lines << line;
    }
  }
  // Drops the oldest lines: of 1200, mid(200) keeps the last 1000.
  if (lines.size() > ShownLines) lines = lines.mid(lines.size() - ShownLines);
  table_->setRowCount(static_cast<int>(lines.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const QStringList cells = Cells(lines[row]);
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      item->setToolTip(cells[column]);
      table_->setItem(row, column, item);
    }
  }
  table_->resizeColumnsToContents();
  // The newest row in view, and the rows from their start: time, node and outcome.
  table_->scrollToBottom();
  table_->horizontalScrollBar()->setValue(0);
}

QString TLogForm::Rows() const {
  QStringList rows;
  for (int row = 0; row < table_->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < table_->columnCount(); ++column) {
      // A line that was not a JSON object fills only the first column, so the other positions hold
      // no item.
      if (const QTableWidgetItem* item = table_->item(row, column)) cells << item->text();
    }
    rows << cells.join(QStringLiteral("  "));
  }
  return rows.join('\n');
}

QStringList TLogForm::Headings() {
  return {QStringLiteral("Time"),      QStringLiteral("Node"),   QStringLiteral("Model"),
          QStringLiteral("Operation"), QStringLiteral("File"),   QStringLiteral("SHA-256"),
          QStringLiteral("Outcome"),   QStringLiteral("Seconds")};
}

QStringList TLogForm::Cells(const QByteArray& line) {
  const QJsonDocument document = QJsonDocument::fromJson(line);
  // A damaged or foreign line is shown whole in the first column, so it stays visible.
  if (!document.isObject()) return {QString::fromLocal8Bit(line)};
  const QJsonObject entry = document.object();
  const QString file = entry["file"].toString();
  // The order follows Headings(). A missing key does not fail: it reads as an empty text or 0, so
  // an entry without seconds shows "0.0 s".
  return {entry["time"].toString(),
          QStringLiteral("%1 (%2)").arg(entry["device"].toString()).arg(entry["address"].toInt()),
          entry["model"].toString(),
          entry["operation"].toString(),
          file.isEmpty() ? QStringLiteral("(not saved)") : file,
          entry["sha256"].toString().left(ShortHash),
          entry["outcome"].toString(),
          QStringLiteral("%1 s").arg(entry["seconds"].toDouble(), 0, 'f', 1)};
}

QString TLogForm::Row(const QByteArray& line) { return Cells(line).join(QStringLiteral("  ")); }
