#include "app/tlogform.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/qtext.h"

namespace {

// More would make the panel slow to fill; the file keeps everything.
constexpr int ShownLines = 1000;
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
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("LogText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFont(QStringLiteral("Monospace")));
  layout->addWidget(pathLabel_);
  layout->addWidget(text_);
}

void TLogForm::Refresh() {
  if (path_.empty()) {
    pathLabel_->setText(QStringLiteral("No log is written."));
    text_->clear();
    return;
  }
  pathLabel_->setText(ToQt(path_));
  QFile file(QFile::decodeName(QByteArray::fromStdString(path_)));
  QStringList rows;
  if (file.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
      if (!line.trimmed().isEmpty()) rows << Row(line);
    }
  }
  if (rows.size() > ShownLines) rows = rows.mid(rows.size() - ShownLines);
  text_->setPlainText(rows.join('\n'));
  text_->moveCursor(QTextCursor::End);
}

QString TLogForm::Rows() const { return text_->toPlainText(); }

QString TLogForm::Row(const QByteArray& line) {
  const QJsonDocument document = QJsonDocument::fromJson(line);
  if (!document.isObject()) return QString::fromLocal8Bit(line);
  const QJsonObject entry = document.object();
  const QString file = entry["file"].toString();
  QStringList fields{
      entry["time"].toString(),
      QStringLiteral("%1 (%2)").arg(entry["device"].toString()).arg(entry["address"].toInt()),
      entry["model"].toString(),
      entry["operation"].toString(),
      file.isEmpty() ? QStringLiteral("(not saved)") : file,
      QStringLiteral("sha256 ") + entry["sha256"].toString().left(ShortHash),
      entry["outcome"].toString(),
      QStringLiteral("%1 s").arg(entry["seconds"].toDouble(), 0, 'f', 1)};
  return fields.join(QStringLiteral("  "));
}
