// The source file: opening it, and saving the data just read.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "app/boxcaption.h"
#include "app/filedialogs.h"
#include "app/fitpathtowidth.h"
#include "app/messageboxes.h"
#include "app/qtext.h"
#include "app/recentfiles.h"
#include "app/sourcememories.h"
#include "app/tmainform.h"
#include "image/sourceformat.h"
#include "image/sourceimage.h"
#include "image/textfile.h"
#include "operations/operationlog.h"
#include "operations/programstate.h"
#include "operations/savesourcelines.h"

namespace {

const QString JustRead = QStringLiteral("Noname (just read)");

}  // namespace

void TMainForm::ShowFileName(const std::string& path) {
  fileNameLabel_->setText(
      FitPathToWidth(ToQt(path), fileNameLabel_->font(), fileNameLabel_->width()));
  ShowSourceToolTip(ToQt(path));
}

// While origin_ is set, it adds a second line under the path, and saving read data does not clear
// it. OpenSourceFile resets origin_, so an opened file shows its path alone.
void TMainForm::ShowSourceToolTip(const QString& where) {
  fileNameLabel_->setToolTip(origin_ ? where + "\n" + origin_->Text() : where);
}

void TMainForm::OpenFileButtonClick() {
  environment_.Dialogs->SetStartFolder(recentFiles_->LastFolder());
  const std::optional<std::string> path =
      environment_.Dialogs->GetOpenFileName(this, ToQt(SourceFileFilter()));
  if (path) OpenSourceFile(*path);
}

// Rebuilds the menu on each call, dropping recent files that no longer exist on disk.
void TMainForm::ShowRecentFiles(const QPoint& place) {
  recentMenu_->clear();
  recentMenu_->setToolTipsVisible(true);
  QStringList files;
  for (const QString& file : recentFiles_->Files()) {
    if (QFileInfo::exists(file)) {
      files << file;
    } else {
      recentFiles_->Remove(file);
    }
  }
  for (const QString& file : files) {
    const QFileInfo info(file);
    QString name = info.fileName();
    // Two files of one name are told apart by their folders' names.
    const auto sameName = std::count_if(files.begin(), files.end(), [&](const QString& other) {
      return QFileInfo(other).fileName() == info.fileName();
    });
    // The count includes the file itself, so a unique name gives 1. For /a/x.hex and /b/x.hex it
    // gives 2, and the entries read "x.hex (a)" and "x.hex (b)".
    if (sameName > 1) name += QStringLiteral(" (%1)").arg(info.dir().dirName());
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));  // not a mnemonic
    QAction* action = recentMenu_->addAction(name, this, [this, file] {
      // DisableCommands turns this button off, so a menu still open at that moment cannot replace
      // the source.
      if (openFileButton_->isEnabled()) OpenSourceFile(PathFromQt(file));
    });
    action->setToolTip(file);
  }
  if (recentMenu_->isEmpty())
    recentMenu_->addAction(QStringLiteral("No recent files"))->setEnabled(false);
  recentMenu_->popup(openFileButton_->mapToGlobal(place));
}

// Asks only while readDataUnsaved_ is set. Opening a file and starting a single-node read both
// pass through here before they replace the data.
bool TMainForm::MayDiscardReadData() {
  if (!readDataUnsaved_) return true;
  const QString from = origin_ ? QStringLiteral("%1, %2").arg(origin_->Device, origin_->Model)
                               : QStringLiteral("the device");
  return environment_.Boxes->AskYesNoDefaultNo(
      this, BoxCaption,
      QStringLiteral("The data read from %1 are not saved.\nDiscard them?").arg(from));
}

void TMainForm::OpenSourceFile(const std::string& openedPath) {
  if (!MayDiscardReadData()) return;
  // An own copy stays valid even if openedPath refers to sourcePath_, which is cleared below.
  const std::optional<std::string> path = openedPath;
  fileNameLabel_->clear();
  fileNameLabel_->setToolTip(QString());
  origin_.reset();
  sourcePath_.clear();
  sourceSha256_.clear();
  state_.FlashFileLoaded = false;
  state_.EepromFileLoaded = false;
  readDataUnsaved_ = false;
  // The old source is dropped before the new file is read, so a failed open leaves both loaded
  // flags false and the write and verify buttons disabled.
  RestoreControls();
  state_.SourceLines.clear();
  state_.Source = SourceImage{};
  state_.SourceName.clear();
  try {
    state_.Source = ReadSourceFile(*path);
    state_.SourceName = *path;
  } catch (const FileOpenError& error) {
    recentFiles_->Remove(ToQt(*path));
    ShowError(error.what());
    return;
  }
  ShowFileName(*path);
  sourcePath_ = *path;
  sourceSha256_ = Sha256OfFile(*path);
  recentFiles_->Add(ToQt(*path));
  SetStatusText("");
  // The file's content decides which memories it can serve; the second RestoreControls then
  // enables write and verify for those, provided a device is connected.
  const SourceMemories memories = MemoriesOf(*path, state_.Source);
  state_.FlashFileLoaded = memories.Flash;
  state_.EepromFileLoaded = memories.Eeprom;
  RestoreControls();
}

// origin_ must be set first, since both the label and the tooltip are built from it.
bool TMainForm::SaveReadData() {
  origin_ = DataOrigin{DeviceLabel(), state_.CurrentDevice.Sig.Address(),
                       ToQt(state_.CurrentDevice.DeviceName)};
  // Unsaved data are named by their origin; "Noname (just read)" stays in the tooltip.
  fileNameLabel_->setText(
      FitPathToWidth(origin_->Text(), fileNameLabel_->font(), fileNameLabel_->width()));
  ShowSourceToolTip(JustRead);
  sourcePath_.clear();
  sourceSha256_.clear();
  // Set before the dialog opens, so a cancelled or failed save still leaves the data guarded by
  // MayDiscardReadData.
  readDataUnsaved_ = true;
  return SaveSourceData();
}

bool TMainForm::SaveSourceData() {
  const std::optional<std::string> path =
      environment_.Dialogs->GetSaveFileName(this, saveFilter_, saveExtension_);
  // Cancelling is not a failure: true keeps "Save failed" out of the status, while
  // readDataUnsaved_ stays as it was.
  if (!path) return true;
  if (!SaveSourceLines(state_, *this, *path)) return false;
  readDataUnsaved_ = false;
  sourcePath_ = *path;
  ShowFileName(*path);
  return true;
}

void TMainForm::SaveFileButtonClick() {
  DisableCommands();
  SetStatusText(SaveSourceData() ? "" : "Save failed");
  // Comes after the save because the save button follows readDataUnsaved_, which a successful save
  // clears.
  RestoreControls();
}
