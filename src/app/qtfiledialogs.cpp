/*
 * Runs Qt's file dialogs and returns the chosen path as file-system bytes, or nothing on cancel.
 * Both requests translate their filter with QtNameFilter, set up a fresh dialog and finish in
 * Run().
 */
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
  const QStringList parts = filter.split('|');
  // Text without a '|' holds no pair and is passed on unchanged.
  if (parts.size() < 2) return filter;
  QStringList filters;
  // Steps through label and pattern pairs; a last label without patterns is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters.join(";;");
}

std::optional<std::string> QtFileDialogs::GetOpenFileName(QWidget* parent, const QString& filter) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Only the open dialog uses the start folder; while it is empty, Qt picks the directory.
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
  // Qt appends this suffix when the typed name has none.
  dialog.setDefaultSuffix(defaultExtension);
  return Run(dialog);
}
