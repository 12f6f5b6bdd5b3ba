#include "app/fitpathtowidth.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

const QString Marker = QStringLiteral(".../");

}  // namespace

QString FitPathToWidth(const QString& path, const QFont& font, int maxWidth) {
  const QFontMetrics metrics(font);
  const auto fits = [&](const QString& text) {
    return metrics.horizontalAdvance(text) <= maxWidth;
  };
  if (fits(path)) return path;

  QStringList parts = path.split('/');
  const QString fileName = parts.takeLast();
  // A leading "/" is the root, not a directory to show: the marker stands for it too.
  if (!parts.isEmpty() && parts.constFirst().isEmpty()) parts.removeFirst();
  while (!parts.isEmpty()) {
    parts.removeFirst();
    const QString candidate =
        Marker + (parts.isEmpty() ? QString() : parts.join('/') + '/') + fileName;
    if (fits(candidate)) return candidate;
  }
  return fileName;
}
