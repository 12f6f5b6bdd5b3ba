/*
 * Holds no copy of the list in memory: each change reads the stored list, edits it, writes it back
 * and syncs, so the settings object is the only state.
 */
#include "app/recentfiles.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString FilesKey = QStringLiteral("RecentFiles");
const QString FolderKey = QStringLiteral("LastFolder");

}  // namespace

RecentFiles::RecentFiles(const QString& settingsFile)
    : settings_(
          settingsFile.isEmpty()
              ? std::make_unique<QSettings>(QStringLiteral("tarvelin"), QStringLiteral("tarvelin"))
              : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)) {}

RecentFiles::~RecentFiles() = default;

void RecentFiles::Add(const QString& path) {
  QStringList files = Files();
  // Taking the path out first moves a reopened file to the front instead of listing it twice.
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > MaxFiles) files.removeLast();
  settings_->setValue(FilesKey, files);
  settings_->setValue(FolderKey, QFileInfo(path).absolutePath());
  settings_->sync();
}

void RecentFiles::Remove(const QString& path) {
  QStringList files = Files();
  // An unlisted path writes nothing, and the last folder stays as it is either way.
  if (files.removeAll(path) == 0) return;
  settings_->setValue(FilesKey, files);
  settings_->sync();
}

QStringList RecentFiles::Files() const { return settings_->value(FilesKey).toStringList(); }

QString RecentFiles::LastFolder() const { return settings_->value(FolderKey).toString(); }
