// The operations the window starts: what runs, how far it has come, and guarding it.
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/boxcaption.h"
#include "app/messageboxes.h"
#include "app/qtext.h"
#include "app/tlogform.h"
#include "app/tmainform.h"
#include "image/configtext.h"
#include "operations/deviceoperations.h"
#include "operations/identification.h"
#include "operations/programstate.h"

namespace {

int PagesOf(std::int64_t bytes, std::int32_t pageSize) {
  if (pageSize <= 0) return 0;
  return static_cast<int>((bytes + pageSize - 1) / pageSize);
}

}  // namespace

void TMainForm::ConnectOperation(QPushButton* button, OperationProgress::Memory memory,
                                 OperationProgress::Action action, Starter starter) {
  connect(button, &QPushButton::clicked, this, [this, button, memory, action, starter] {
    operationStarter_ = button;
    verifyFollows_ = false;
    StartOperation(memory, action, starter);
  });
}

void TMainForm::FollowUp(Outcome outcome) {
  using Action = OperationProgress::Action;
  using Memory = OperationProgress::Memory;
  const Memory memory = progress_.WhichMemory();
  const QCheckBox* writeVerify =
      memory == Memory::Flash ? writeVerifyFlashCheckBox_ : writeVerifyEEPCheckBox_;
  if (verifyFollows_) {
    verifyFollows_ = false;
    if (outcome == Outcome::Complete) ShowCompleted(progress_.WrittenAndVerifiedText());
  } else if (outcome == Outcome::Complete && batch_ == nullptr &&
             progress_.WhichAction() == Action::Write && writeVerify->isChecked()) {
    // After the write's end has been handled, so the verify starts as its own operation.
    verifyFollows_ = true;
    QTimer::singleShot(0, this, [this, memory] {
      StartOperation(memory, Action::Verify,
                     memory == Memory::Flash ? &DeviceOperations::VerifyFlashButtonClick
                                             : &DeviceOperations::VerifyEEPButtonClick);
    });
    return;
  }
  // Focus goes back where the user started, so Enter repeats that, never opens About.
  if (operationStarter_ != nullptr && operationStarter_->isEnabled()) {
    operationStarter_->setFocus();
  } else if (batch_ == nullptr) {
    deviceComboBox_->setFocus();
  }
}

void TMainForm::StartOperation(OperationProgress::Memory memory, OperationProgress::Action action,
                               Starter starter) {
  progress_.Start(memory, action, TargetText(), SourceText());
  operationClock_.start();
  if ((action == OperationProgress::Action::Write && !MayWriteHere()) ||
      (action == OperationProgress::Action::Read && !MayDiscardReadData())) {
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

Outcome TMainForm::RunToEnd(OperationProgress::Memory memory, OperationProgress::Action action,
                            Starter starter) {
  std::optional<Outcome> ended;
  QEventLoop loop;
  const QMetaObject::Connection connection =
      connect(this, &TMainForm::OperationFinished, &loop, [&](int outcome) {
        ended = static_cast<Outcome>(outcome);
        loop.quit();
      });
  StartOperation(memory, action, starter);
  // Every exchange ends within the watchdog's interval, so this wait ends too.
  if (!ended) loop.exec();
  disconnect(connection);
  return ended.value_or(Outcome::Cancelled);
}

void TMainForm::SeveralNodesButtonClick() {
  if (operationRunning_) return;
  std::vector<BatchRun::Node> nodes;
  for (int i = 0; i < deviceComboBox_->count(); ++i)
    nodes.push_back(
        {i, deviceComboBox_->itemText(i), state_.ItemAddresses[static_cast<std::size_t>(i)]});
  const bool fromFile = !origin_ && !sourcePath_.empty();
  TBatchForm form(nodes, fromFile && state_.FlashFileLoaded ? sourcePath_ : "",
                  fromFile && state_.EepromFileLoaded ? sourcePath_ : "", environment_.Dialogs,
                  this);
  form.SetStarter([this, &form](const TBatchForm::Request& request) { RunBatch(form, request); });
  form.exec();
}

std::optional<QString> TMainForm::IdentifyNode(const BatchRun::Node& node, bool flash) {
  deviceComboBox_->setCurrentIndex(node.Index);
  selectedIndex_ = node.Index;
  if (IdentifyDevice(state_, transceiver_, *this, node.Address, environment_.ModelDirectory))
    return ToQt(state_.CurrentDevice.DeviceName);
  // The node never got its write: the log says so, as it does for the command line.
  progress_.Start(flash ? OperationProgress::Memory::Flash : OperationProgress::Memory::Eeprom,
                  OperationProgress::Action::Write, node.Name, SourceText());
  operationClock_.start();
  LogOperation(state_.CurrentDevice.Sig == 0 ? Outcome::DeviceNotFound : Outcome::Refused);
  return std::nullopt;
}

void TMainForm::RunBatch(TBatchForm& form, const TBatchForm::Request& request) {
  if (request.Nodes.empty() || (request.FlashFile.empty() && request.EepromFile.empty())) {
    ShowError("Choose at least one node and a flash or an EEPROM file.");
    return;
  }
  TextLines flashLines;
  TextLines eepromLines;
  try {
    if (!request.FlashFile.empty()) flashLines = ReadTextFile(request.FlashFile);
    if (!request.EepromFile.empty()) eepromLines = ReadTextFile(request.EepromFile);
  } catch (const FileOpenError& error) {
    ShowError(error.what());
    return;
  }
  const std::string flashSha = Sha256OfFile(request.FlashFile);
  const std::string eepromSha = Sha256OfFile(request.EepromFile);

  // The source of the window comes back after the run.
  const TextLines lines = state_.SourceLines;
  const bool flashLoaded = state_.FlashFileLoaded;
  const bool eepromLoaded = state_.EepromFileLoaded;
  const std::optional<DataOrigin> origin = origin_;
  const std::string path = sourcePath_;
  const std::string sha = sourceSha256_;

  const bool flash = !request.FlashFile.empty();
  BatchRun::Steps steps;
  steps.Identify = [this, flash](const BatchRun::Node& node) { return IdentifyNode(node, flash); };
  steps.Operate = [&](bool flashStep, bool verify) {
    state_.SourceLines = flashStep ? flashLines : eepromLines;
    state_.FlashFileLoaded = flashStep;
    state_.EepromFileLoaded = !flashStep;
    origin_.reset();
    sourcePath_ = flashStep ? request.FlashFile : request.EepromFile;
    sourceSha256_ = flashStep ? flashSha : eepromSha;
    using Memory = OperationProgress::Memory;
    using Action = OperationProgress::Action;
    const Memory memory = flashStep ? Memory::Flash : Memory::Eeprom;
    if (verify) {
      return RunToEnd(memory, Action::Verify,
                      flashStep ? &DeviceOperations::VerifyFlashButtonClick
                                : &DeviceOperations::VerifyEEPButtonClick);
    }
    return RunToEnd(memory, Action::Write,
                    flashStep ? &DeviceOperations::WriteFlashButtonClick
                              : &DeviceOperations::WriteEEPButtonClick);
  };
  BatchRun run(std::move(steps), request.Nodes, flash, !request.EepromFile.empty(), request.Verify);
  // A node that is never reached is logged with the run's first file.
  origin_.reset();
  sourcePath_ = flash ? request.FlashFile : request.EepromFile;
  sourceSha256_ = flash ? flashSha : eepromSha;
  state_.SourceLines = flash ? flashLines : eepromLines;
  batch_ = &run;
  form.SetRunning(&run);
  run.Run([&form](const BatchRun::Row& row) { form.AddRow(row); });
  form.SetRunning(nullptr);
  batch_ = nullptr;
  form.ShowSummary(run.Summary());
  SetStatusText(FromQt(run.Summary()));

  state_.SourceLines = lines;
  state_.FlashFileLoaded = flashLoaded;
  state_.EepromFileLoaded = eepromLoaded;
  origin_ = origin;
  sourcePath_ = path;
  sourceSha256_ = sha;
  RestoreControls();
}
