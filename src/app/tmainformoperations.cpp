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
#include "app/runquestion.h"
#include "app/tlogform.h"
#include "app/tmainform.h"
#include "image/sourceimage.h"
#include "image/textfile.h"
#include "operations/deviceoperations.h"
#include "operations/modelnames.h"
#include "operations/operationlog.h"
#include "operations/programstate.h"
#include "operations/sequence.h"

namespace {

int PagesOf(std::int64_t bytes, std::int32_t pageSize) {
  if (pageSize <= 0) return 0;
  return static_cast<int>((bytes + pageSize - 1) / pageSize);
}

// How a node's model is asked for of the others: its name, or its signature when the
// model file names none.
std::string ModelNameOf(const PLC& device) {
  return device.DeviceName.empty() ? device.Sig.ToHex() : device.DeviceName;
}

}  // namespace

void TMainForm::ConnectOperation(QPushButton* button, Step step) {
  connect(button, &QPushButton::clicked, this, [this, button, step] {
    operationStarter_ = button;
    const QCheckBox* writeVerify =
        IsFlashStep(step) ? writeVerifyFlashCheckBox_ : writeVerifyEEPCheckBox_;
    SequencePlan plan;
    plan.Node = SelectedNode();
    plan.Identify = false;
    plan.Steps.push_back(step);
    if (IsWriteStep(step) && writeVerify->isChecked()) plan.Steps.push_back(VerifyStepOf(step));
    if (!IsReadStep(step)) {
      // Read data, saved or not, are named by the text a saved file holds; an opened
      // file by its bytes as they were read.
      const std::string sha =
          origin_ || sourceSha256_.empty() ? Sha256OfLines(state_.SourceLines) : sourceSha256_;
      (IsFlashStep(step) ? plan.FlashSource : plan.EepromSource) =
          SequenceSource{state_.Source, state_.SourceName, sourcePath_, sha};
    }
    Sequence::Hooks hooks = WindowHooks();
    hooks.Finished = [this](const SequenceResult& result) { FollowUp(result); };
    sequence_->Start(std::move(plan), std::move(hooks));
  });
}

bool TMainForm::SequenceRunning() const { return sequence_ != nullptr && sequence_->Running(); }

Sequence::Hooks TMainForm::WindowHooks() {
  Sequence::Hooks hooks;
  hooks.BeforeStep = [this](Step step) -> std::optional<Outcome> {
    // A run over several nodes writes its own files, never data read in the window.
    if (batch_ == nullptr && IsWriteStep(step) && !MayWriteHere()) return Outcome::Declined;
    if (batch_ == nullptr && IsReadStep(step) && !MayDiscardReadData()) return Outcome::Declined;
    return std::nullopt;
  };
  hooks.StepStarting = [this](Step step) {
    using Memory = OperationProgress::Memory;
    using Action = OperationProgress::Action;
    const Action action = IsWriteStep(step)  ? Action::Write
                          : IsReadStep(step) ? Action::Read
                                             : Action::Verify;
    progress_.Start(IsFlashStep(step) ? Memory::Flash : Memory::Eeprom, action, TargetText(),
                    SourceText());
    operationClock_.start();
    operationRunning_ = true;
  };
  return hooks;
}

SequenceNode TMainForm::SelectedNode() const {
  if (selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= state_.ItemAddresses.size())
    return {};
  return {FromQt(deviceComboBox_->itemText(selectedIndex_)),
          state_.ItemAddresses[static_cast<std::size_t>(selectedIndex_)]};
}

void TMainForm::FollowUp(const SequenceResult& result) {
  UpdateSeveralNodesButton();
  if (result.Steps.size() == 2 && result.Result == Outcome::Complete)
    ShowCompleted(progress_.WrittenAndVerifiedText());
  // Focus goes back where the user started, so Enter repeats that, never opens About.
  if (operationStarter_ != nullptr && operationStarter_->isEnabled()) {
    operationStarter_->setFocus();
  } else if (batch_ == nullptr) {
    deviceComboBox_->setFocus();
  }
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

void TMainForm::LogButtonClick() {
  if (logForm_ == nullptr) logForm_ = new TLogForm(log_.Path(), this);
  logForm_->Refresh();
  logForm_->show();
  logForm_->raise();
}

SequenceResult TMainForm::RunToEnd(SequencePlan plan) {
  std::optional<SequenceResult> ended;
  QEventLoop loop;
  Sequence::Hooks hooks = WindowHooks();
  hooks.Finished = [&](const SequenceResult& result) {
    ended = result;
    loop.quit();
  };
  sequence_->Start(std::move(plan), std::move(hooks));
  // Every exchange ends within the watchdog's interval, so this wait ends too.
  if (!ended) loop.exec();
  return ended.value_or(SequenceResult{});
}

void TMainForm::SeveralNodesButtonClick() {
  if (operationRunning_ || sequence_->Running()) return;
  std::vector<BatchRun::Node> nodes;
  for (int i = 0; i < deviceComboBox_->count(); ++i)
    nodes.push_back(
        {i, deviceComboBox_->itemText(i), state_.ItemAddresses[static_cast<std::size_t>(i)]});
  const bool fromFile = !origin_ && !sourcePath_.empty();
  TBatchForm form(nodes, fromFile && state_.FlashFileLoaded ? sourcePath_ : "",
                  fromFile && state_.EepromFileLoaded ? sourcePath_ : "",
                  ModelNames(environment_.ModelDirectory), environment_.Dialogs, this);
  form.SetStarter([this, &form](const TBatchForm::Request& request) { RunBatch(form, request); });
  form.exec();
}

void TMainForm::RunBatch(TBatchForm& form, const TBatchForm::Request& request) {
  if (request.Nodes.empty() || (request.FlashFile.empty() && request.EepromFile.empty())) {
    ShowError("Choose at least one node and a flash or an EEPROM file.");
    return;
  }
  SequencePlan plan;
  if (!request.Model.empty()) plan.ExpectedModels = {request.Model};
  try {
    for (const bool flash : {true, false}) {
      const std::string& path = flash ? request.FlashFile : request.EepromFile;
      if (path.empty()) continue;
      const Step write = flash ? Step::WriteFlash : Step::WriteEeprom;
      plan.Steps.push_back(write);
      if (request.Verify) plan.Steps.push_back(VerifyStepOf(write));
      (flash ? plan.FlashSource : plan.EepromSource) =
          SequenceSource{ReadSourceFile(path), path, path, Sha256OfFile(path)};
    }
  } catch (const FileOpenError& error) {
    ShowError(error.what());
    return;
  }

  // One question for the whole run, before any node is touched.
  const RunQuestion question = MakeRunQuestion(request.Nodes, plan.FlashSource, plan.EepromSource);
  if (!(question.Warnings.empty()
            ? environment_.Boxes->AskYesNo(this, BoxCaption, question.Text)
            : environment_.Boxes->AskYesNoDefaultNo(this, BoxCaption, question.Text))) {
    for (const BatchRun::Node& node : request.Nodes) {
      plan.Node = {FromQt(node.Name), node.Address};
      sequence_->LogUnreached(plan, Outcome::Declined, "The run was declined.");
    }
    return;
  }

  // The source of the window comes back after the run.
  const SourceImage source = state_.Source;
  const std::string name = state_.SourceName;
  const bool flashLoaded = state_.FlashFileLoaded;
  const bool eepromLoaded = state_.EepromFileLoaded;

  BatchRun run(
      [&](const BatchRun::Node& node) {
        deviceComboBox_->setCurrentIndex(node.Index);
        selectedIndex_ = node.Index;
        plan.Node = {FromQt(node.Name), node.Address};
        const SequenceResult result = RunToEnd(plan);
        // The first node identified and not refused names the model for the rest.
        if (plan.ExpectedModels.empty() && result.Identified &&
            result.Result != Outcome::WrongModel)
          plan.ExpectedModels = {ModelNameOf(result.Device)};
        return result;
      },
      [&](const BatchRun::Node& node) {
        // A node the run meant to write and never reached has its line too.
        plan.Node = {FromQt(node.Name), node.Address};
        sequence_->LogUnreached(plan, Outcome::Skipped, "The run was stopped before this node.");
      },
      request.Nodes);
  for (const std::string& warning : question.Warnings) run.RememberAnswer(warning, true);
  batch_ = &run;
  batchForm_ = &form;
  form.SetRunning(&run);
  run.Run([&form](const BatchRun::Row& row) { form.AddRow(row); });
  form.SetRunning(nullptr);
  batchForm_ = nullptr;
  batch_ = nullptr;
  form.ShowSummary(run.Summary());
  SetStatusText(FromQt(run.Summary()));

  state_.Source = source;
  state_.SourceName = name;
  state_.FlashFileLoaded = flashLoaded;
  state_.EepromFileLoaded = eepromLoaded;
  RestoreControls();
}
