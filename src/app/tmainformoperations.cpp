// The operations the window starts: what runs, how far it has come, and guarding it.
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/messageboxes.h"
#include "app/qtext.h"
#include "app/tlogform.h"
#include "app/tmainform.h"
#include "operations/deviceoperations.h"
#include "operations/programstate.h"

namespace {

const QString BoxCaption = QStringLiteral("Tarvelin v2.1");

int PagesOf(std::int64_t bytes, std::int32_t pageSize) {
  if (pageSize <= 0) return 0;
  return static_cast<int>((bytes + pageSize - 1) / pageSize);
}

}  // namespace

void TMainForm::ConnectOperation(QPushButton* button, OperationProgress::Memory memory,
                                 OperationProgress::Action action, Starter starter) {
  connect(button, &QPushButton::clicked, this,
          [this, memory, action, starter] { StartOperation(memory, action, starter); });
}

void TMainForm::StartOperation(OperationProgress::Memory memory, OperationProgress::Action action,
                               Starter starter) {
  progress_.Start(memory, action, deviceComboBox_->itemText(selectedIndex_));
  operationClock_.start();
  if (action == OperationProgress::Action::Write && !MayWriteHere()) {
    OperationEnded(Outcome::Declined);
    return;
  }
  operationRunning_ = true;
  (operations_.get()->*starter)();
}

bool TMainForm::MayWriteHere() {
  if (!origin_ || origin_->Address == state_.CurrentDevice.Sig.Address()) return true;
  const QString question =
      QStringLiteral("These data were read from %1, %2.\nWrite them to %3, %4?")
          .arg(origin_->Device, origin_->Model, DeviceLabel(),
               ToQt(state_.CurrentDevice.DeviceName));
  return environment_.Boxes->AskYesNoDefaultNo(this, BoxCaption, question);
}

int TMainForm::OperationPages() const {
  if (progress_.WhichMemory() != OperationProgress::Memory::Flash) return 0;
  const PLC& device = state_.CurrentDevice;
  // A read moves the whole flash; a write or verify the image prepared for it.
  const std::int64_t bytes = progress_.WhichAction() == OperationProgress::Action::Read
                                 ? device.FlashSize
                                 : state_.ImageBuffer.Length();
  return PagesOf(bytes, device.PageSize);
}

void TMainForm::ShowProgressText() {
  if (!operationRunning_) return;
  progressBar_->setFormat(progress_.BarText(std::chrono::milliseconds(operationClock_.elapsed())));
  progressBar_->setTextVisible(true);
}

bool TMainForm::MayAbandonRunningWork() {
  if (!operationRunning_) return true;
  if (!environment_.Boxes->AskYesNoDefaultNo(this, BoxCaption, progress_.AbandonQuestion()))
    return false;
  operations_->CancelButtonClick();
  // Cancel ends only an exchange that waits; work between two exchanges (its own box
  // open) cannot be abandoned from here.
  return !operationRunning_;
}

void TMainForm::LogOperation(Outcome outcome) {
  LogEntry entry;
  if (selectedIndex_ >= 0) {
    entry.Device = FromQt(deviceComboBox_->itemText(selectedIndex_));
    entry.Address = state_.ItemAddresses[static_cast<std::size_t>(selectedIndex_)];
  }
  entry.Model = state_.CurrentDevice.DeviceName;
  entry.Operation = progress_.CommandName();
  entry.File = sourcePath_;
  // Read data, saved or not, are named by the text a saved file holds; an opened file
  // by its bytes as they were read.
  entry.Sha256 =
      origin_ || sourceSha256_.empty() ? Sha256OfLines(state_.SourceLines) : sourceSha256_;
  entry.Result = OutcomeName(outcome);
  entry.Seconds = static_cast<double>(operationClock_.elapsed()) / 1000;
  // The work is done either way: a log that cannot be written is said once, and the
  // bench goes on.
  if (!log_.Append(entry) && !logFailureShown_) {
    logFailureShown_ = true;
    ShowError(log_.LastError());
  }
  if (logForm_ != nullptr) logForm_->Refresh();
}

void TMainForm::LogButtonClick() {
  if (logForm_ == nullptr) logForm_ = new TLogForm(log_.Path(), this);
  logForm_->Refresh();
  logForm_->show();
  logForm_->raise();
}
