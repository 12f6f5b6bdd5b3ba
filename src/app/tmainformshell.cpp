// The window's side of the Shell: what the operations and the identification report.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/boxcaption.h"
#include "app/messageboxes.h"
#include "app/qtext.h"
#include "app/statusbar.h"
#include "app/tlogform.h"
#include "app/tmainform.h"
#include "link/transceiver.h"
#include "operations/programstate.h"

void TMainForm::ShowError(const std::string& text) {
  // A run over several nodes goes on unattended: the message goes into the node's row.
  if (batch_ != nullptr) {
    batch_->Note(text);
    return;
  }
  environment_.Boxes->ShowError(this, BoxCaption, ToQt(text));
}

bool TMainForm::AskYesNo(const std::string& text) {
  if (batch_ == nullptr) return environment_.Boxes->AskYesNo(this, BoxCaption, Named(text));
  // The run's own question, asked before it started, confirmed the writes.
  return true;
}

bool TMainForm::AskYesNoDefaultNo(const std::string& text) {
  if (batch_ == nullptr)
    return environment_.Boxes->AskYesNoDefaultNo(this, BoxCaption, Named(text));
  // Asked at most once per run (the run's question answered the warnings it carried): the
  // answer holds for every node.
  if (const std::optional<bool> answer = batch_->RememberedAnswer(text)) return *answer;
  const bool answer = environment_.Boxes->AskYesNoDefaultNo(this, BoxCaption, ToQt(text));
  batch_->RememberAnswer(text, answer);
  return answer;
}

QString TMainForm::Named(const std::string& question) const {
  return progress_.Question() + QLatin1Char('\n') + ToQt(question);
}

void TMainForm::SetLamp(std::uint8_t index) {
  lampIndex_ = index;
  connectLamp_->setPixmap(lampsList_.Image(index));
  connectLamp_->repaint();
}

void TMainForm::DisableCommands() {
  for (QPushButton* button : {readFlashButton_, writeFlashButton_, verifyFlashButton_,
                              readEEPButton_, writeEEPButton_, verifyEEPButton_, openFileButton_})
    button->setEnabled(false);
  saveFileButton_->setEnabled(false);
  // A run over several nodes would start on top of the running operation.
  severalNodesButton_->setEnabled(false);
}

void TMainForm::RestoreControls() {
  readFlashButton_->setEnabled(state_.Connected);
  writeFlashButton_->setEnabled(state_.Connected && state_.FlashFileLoaded);
  verifyFlashButton_->setEnabled(state_.Connected && state_.FlashFileLoaded);
  readEEPButton_->setEnabled(state_.Connected);
  writeEEPButton_->setEnabled(state_.Connected && state_.EepromFileLoaded);
  verifyEEPButton_->setEnabled(state_.Connected && state_.EepromFileLoaded);
  openFileButton_->setEnabled(true);
  saveFileButton_->setEnabled(readDataUnsaved_);
  UpdateSeveralNodesButton();
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
}

void TMainForm::SetStatusText(const std::string& text) {
  statusFromIdentification_ = identifying_ && !text.empty();
  statusBar_->SetText(StatusBar::OutcomePanel, ToQt(text));
}

void TMainForm::SetProgressMaximum(int maximum) {
  progressBar_->setMaximum(maximum);
  progress_.SetMaximum(maximum);
  // The operation sets its maximum once its image is prepared: now its pages are known.
  progress_.SetPages(OperationPages());
}

void TMainForm::SetProgress(int position) {
  progressBar_->setValue(position);
  progress_.SetPosition(position);
  ShowProgressText();
  progressBar_->repaint();
  if (batchForm_ != nullptr && operationRunning_) {
    batchForm_->ShowProgress(
        progress_.ProgressLine(std::chrono::milliseconds(operationClock_.elapsed())), position,
        progressBar_->maximum());
  }
}

void TMainForm::ShowDeviceText(const std::string& text) {
  deviceTypeStaticText_->setText(ToQt(text));
  deviceTypeStaticText_->repaint();
}

void TMainForm::SetSaveDialog(const std::string& filter, const std::string& defaultExtension) {
  saveFilter_ = ToQt(filter);
  saveExtension_ = ToQt(defaultExtension);
}

void TMainForm::Beep() { QApplication::beep(); }

void TMainForm::OperationEnded(Outcome outcome) {
  operationRunning_ = false;
  // How far it had come and how long it would take hold no more, whatever the end; the
  // bar's position stays where a lost device leaves it.
  progressBar_->setTextVisible(false);
  if (batchForm_ != nullptr) batchForm_->ShowProgress(QString(), 0, 0);
  if (outcome == Outcome::Complete) ShowCompleted(progress_.CompleteText());
  if (outcome == Outcome::SaveFailed) SetStatusText("Save failed");
  ExplainEnd(outcome);
  emit OperationFinished(static_cast<int>(outcome));
}

void TMainForm::UpdateSeveralNodesButton() {
  severalNodesButton_->setEnabled(startedUp_ && sequence_ != nullptr && !sequence_->Running());
}

void TMainForm::ShowCompleted(const QString& what) {
  // The status keeps the operations' own words; what completed goes into its tooltip.
  statusBar_->SetText(StatusBar::OutcomePanel, statusBar_->Text(StatusBar::OutcomePanel), what);
}

QString TMainForm::TargetText() const {
  return DeviceLabel() + QStringLiteral(", ") + ToQt(state_.CurrentDevice.DeviceName);
}

QString TMainForm::SourceText() const {
  // A run over several nodes writes its own files, the one in use named as SourceName.
  if (batch_ != nullptr && !state_.SourceName.empty())
    return QFileInfo(ToQt(state_.SourceName)).fileName();
  if (!sourcePath_.empty()) return QFileInfo(ToQt(sourcePath_)).fileName();
  if (origin_) return QStringLiteral("the data read from ") + origin_->Device;
  return QStringLiteral("the source");
}

QString TMainForm::DeviceLabel() const {
  if (selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= state_.ItemAddresses.size())
    return QString();
  return QStringLiteral("%1 (%2)")
      .arg(deviceComboBox_->itemText(selectedIndex_))
      .arg(state_.ItemAddresses[static_cast<std::size_t>(selectedIndex_)]);
}

void TMainForm::ExplainEnd(Outcome outcome) {
  if (batch_ != nullptr) return;  // the node's row says it
  switch (outcome) {
    case Outcome::DeviceNotFound:
      ShowError(FromQt(DeviceLabel()) +
                " no longer answers: the device is lost.\nCheck its power and cable, then pick it "
                "again in the device list to retry.");
      return;
    case Outcome::TimedOut:
      ShowError(FromQt(DeviceLabel()) +
                " stopped answering (Time overflow).\nCheck its power and cable, then start the "
                "operation again; if it still does not answer, pick it again in the device list.");
      return;
    default:
      return;
  }
}
