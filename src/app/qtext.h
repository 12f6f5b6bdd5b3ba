#pragma once

#include <QFile>
#include <QString>
#include <string>

// Text is 8-bit below the window; the window shows it in the locale's encoding, and
// file names go back to the bytes the file system knows.
inline QString ToQt(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }
inline std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }
