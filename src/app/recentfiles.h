#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// The bench's memory between runs: the folder and file last opened and the recent source
// files, newest first, kept in QSettings (the user's configuration, or a given file).
class RecentFiles {
 public:
  static constexpr int MaxFiles = 8;

  // Settings in the given INI file; empty for the user's own settings of the program
  // (~/.config/tarvelin/tarvelin.conf).
  explicit RecentFiles(const QString& settingsFile);
  ~RecentFiles();

  // A file was opened: it heads the list and its folder becomes the last folder.
  void Add(const QString& path);
  // A file that is gone (deleted, or on a drive no longer there) leaves the list.
  void Remove(const QString& path);
  QStringList Files() const;
  // The folder of the file last opened; empty when none was.
  QString LastFolder() const;

 private:
  std::unique_ptr<QSettings> settings_;
};
