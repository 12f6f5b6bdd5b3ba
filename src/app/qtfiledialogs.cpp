#include "app/qtfiledialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "app/qtext.h"

namespace {

std::optional<std::string> Run(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathFromQt(dialog.selectedFiles().constFirst());
}

}  // namespace

QString QtNameFilter(const QString& filter) {
  const qsizetype bar = filter.indexOf('|');
  if (bar < 0) return filter;
  QStringList patterns = filter.mid(bar + 1).split(';', Qt::SkipEmptyParts);
  for (QString& pattern : patterns) pattern = pattern.trimmed();
  return filter.left(bar) + " (" + patterns.join(' ') + ")";
}

std::optional<std::string> QtFileDialogs::GetOpenFileName(QWidget* parent, const QString& filter) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!startFolder_.isEmpty()) dialog.setDirectory(startFolder_);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QtNameFilter(filter));
  return Run(dialog);
}

std::optional<std::string> QtFileDialogs::GetSaveFileName(QWidget* parent, const QString& filter,
                                                          const QString& defaultExtension) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QtNameFilter(filter));
  dialog.setDefaultSuffix(defaultExtension);
  return Run(dialog);
}
