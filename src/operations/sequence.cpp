/*
 * Runs a plan for one node as a chain of device operations. Start identifies the device or takes
 * over the current one, checks its model and the part the sources are built for, and launches the
 * first step. The end listener brings each outcome to StepEnded, which records and logs it, then
 * either queues the next step or calls Finish. The next step is queued through Qt's event loop, so
 * that loop must run for a plan with several steps. running_ and stepRunning_ decide which ends
 * count, and result_ gathers what the hooks and the log are told.
 */
#include "operations/sequence.h"

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "operations/expectedmodel.h"
#include "operations/identification.h"
#include "operations/operationlog.h"
#include "operations/partsignatures.h"
#include "operations/porterrorreason.h"
#include "operations/programstate.h"

namespace {

using Starter = void (DeviceOperations::*)();

Starter StarterOf(Step step) {
  switch (step) {
    case Step::WriteFlash:
      return &DeviceOperations::WriteFlashButtonClick;
    case Step::ReadFlash:
      return &DeviceOperations::ReadFlashButtonClick;
    case Step::VerifyFlash:
      return &DeviceOperations::VerifyFlashButtonClick;
    case Step::WriteEeprom:
      return &DeviceOperations::WriteEEPButtonClick;
    case Step::ReadEeprom:
      return &DeviceOperations::ReadEEPButtonClick;
    case Step::VerifyEeprom:
      break;
  }
  // VerifyEeprom leaves the switch to end here, so every path returns a starter.
  return &DeviceOperations::VerifyEEPButtonClick;
}

// A file named in the log by its full path, so the line means the same read anywhere;
// "-" (standard input or output) stays as it is.
std::string LoggedPath(const std::string& path) {
  if (path.empty() || path == "-") return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  // A path that cannot be made absolute is logged as it was given.
  return error ? path : full.string();
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal takes b's length from a and would otherwise
  // read past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, which a plain char
           // above 127 may be; hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  // The steady clock keeps the duration right when the system time is changed meanwhile.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::string StepName(Step step) {
  const char* memory = IsFlashStep(step) ? "-flash" : "-eeprom";
  if (IsWriteStep(step)) return std::string("write") + memory;
  if (IsReadStep(step)) return std::string("read") + memory;
  return std::string("verify") + memory;
}

bool IsFlashStep(Step step) {
  return step == Step::WriteFlash || step == Step::ReadFlash || step == Step::VerifyFlash;
}

bool IsReadStep(Step step) { return step == Step::ReadFlash || step == Step::ReadEeprom; }

bool IsWriteStep(Step step) { return step == Step::WriteFlash || step == Step::WriteEeprom; }

Step VerifyStepOf(Step write) {
  return IsFlashStep(write) ? Step::VerifyFlash : Step::VerifyEeprom;
}

Sequence::Sequence(ProgramState& state, Transceiver& transceiver, DeviceOperations& operations,
                   OperationLog& log, std::string modelDirectory)
    : state_(state),
      transceiver_(transceiver),
      operations_(operations),
      log_(log),
      modelDirectory_(std::move(modelDirectory)) {
  // The listener captures this, so the object must stay where it is while registered; the
  // destructor removes the listener.
  operations_.SetEndListener([this](Outcome outcome) { StepEnded(outcome); });
}

Sequence::~Sequence() { operations_.SetEndListener(nullptr); }

// Resets all state of the previous run, so a Stop made before Start has no effect on the new plan.
void Sequence::Start(SequencePlan plan, Hooks hooks) {
  plan_ = std::move(plan);
  hooks_ = std::move(hooks);
  result_ = SequenceResult{};
  running_ = true;
  stepRunning_ = false;
  stopped_ = false;
  stopReason_ = Outcome::Cancelled;
  if (plan_.Identify) {
    Identify();
    // A failed identification has already logged its line and called Finished.
    if (!running_) return;
  } else {
    result_.Device = state_.CurrentDevice;
    // Without an identification of its own, the sequence takes a nonzero signature as proof that
    // the node answered.
    result_.Answered = state_.CurrentDevice.Sig != 0;
    result_.Identified = state_.Connected;
  }
  if (!plan_.ExpectedModels.empty() && !IsExpectedModel(result_.Device, plan_.ExpectedModels)) {
    const std::string text = UnexpectedModelText(result_.Device, plan_.ExpectedModels);
    operations_.ReportingShell().ShowError(text);
    EndUnstarted(Outcome::WrongModel, text, 0);
    return;
  }
  // Checked before the first step, so a file for the wrong part is refused while the device is
  // still unchanged.
  if (const std::optional<std::string> other = OtherPart()) {
    if (!plan_.Force) {
      const std::string text = *other + "; nothing was written.";
      operations_.ReportingShell().ShowError(text);
      EndUnstarted(Outcome::WrongModel, text, 0);
      return;
    }
    operations_.ReportingShell().SetStatusText(*other + "; --force writes it all the same.");
  }
  // A plan without steps is an identification only; its one log line carries the time that took.
  if (plan_.Steps.empty()) {
    EndUnstarted(Outcome::Complete, "", result_.Seconds);
    return;
  }
  StartStep(0);
}

void Sequence::Identify() {
  OperationShell& shell = operations_.ReportingShell();
  shell.BeginRecord();
  // A node that does not answer must not keep the model of the one asked before.
  state_.CurrentDevice = PLC{};
  LetTheDeviceSettle();
  const auto start = std::chrono::steady_clock::now();
  const bool connected =
      IdentifyDevice(state_, transceiver_, shell, plan_.Node.Address, modelDirectory_);
  result_.Seconds = SecondsSince(start);
  result_.Device = state_.CurrentDevice;
  // The signature and the model are judged apart: a node may give its signature and still have no
  // model loaded, which ends as NotIdentified.
  result_.Answered = state_.CurrentDevice.Sig != 0;
  result_.Identified = connected;
  if (connected) {
    if (hooks_.Identified) hooks_.Identified(result_);
    return;
  }
  Outcome outcome = Outcome::NotIdentified;
  // The order matters: a closed port also leaves the signature at zero, and would otherwise be
  // reported as a missing device.
  if (!transceiver_.IsOpen()) {
    outcome = Outcome::PortError;
  } else if (!result_.Answered) {
    outcome = Outcome::DeviceNotFound;
  }
  std::string error = shell.FailureText();
  if (outcome == Outcome::DeviceNotFound) {
    error = error.empty() ? "Device not found" : "Device not found: " + error;
  }
  EndUnstarted(outcome, error, result_.Seconds);
}

void Sequence::StartStep(std::size_t index) {
  // A stop may come while the step waits in the event loop. A further step is queued only after a
  // Complete one, so the sequence then ends as Complete; with no step run it ends as Cancelled.
  if (stopped_) {
    Finish(result_.Steps.empty() ? Outcome::Cancelled : result_.Steps.back().Result, "");
    return;
  }
  current_ = index;
  const Step step = plan_.Steps[index];
  // The source is set before BeforeStep is called, so the front end's questions see this step's
  // file.
  UseSource(step);
  const std::optional<Outcome> refusal =
      hooks_.BeforeStep ? hooks_.BeforeStep(step) : std::optional<Outcome>();
  // Set before anything can report an end, since StepEnded drops an end that arrives while
  // stepRunning_ is false.
  stepRunning_ = true;
  stepRefused_ = refusal.has_value();
  if (hooks_.StepStarting) hooks_.StepStarting(step);
  if (refusal) {
    // The step ends as every operation does, so the front end is told the same way.
    operations_.ReportingShell().BeginRecord();
    operations_.ReportingShell().OperationEnded(*refusal);
    return;
  }
  LetTheDeviceSettle();
  (operations_.*StarterOf(step))();
}

void Sequence::LetTheDeviceSettle() {
  // The operations pause before each frame they send in answer to the device, but their
  // first frame follows whatever came before: a done reply the loader may still be
  // finishing its last page after, or another node's last answer.
  if (transceiver_.IsOpen()) transceiver_.PauseAfterReply(transceiver_.Timings().SettlePause);
}

std::optional<std::string> Sequence::OtherPart() const {
  // The pointers refer into plan_, which stays unchanged during this call. Only writes count: a
  // verification with another part's file changes nothing in the device.
  std::vector<const SequenceSource*> written;
  for (const Step step : plan_.Steps) {
    if (!IsWriteStep(step)) continue;
    const std::optional<SequenceSource>& source =
        IsFlashStep(step) ? plan_.FlashSource : plan_.EepromSource;
    if (source) written.push_back(&*source);
  }
  for (const SequenceSource& source : plan_.OtherWrites) written.push_back(&source);
  for (const SequenceSource* source : written) {
    // An image that names no part cannot be compared and passes.
    if (source->Image.DeviceName.empty()) continue;
    const std::string& part = source->Image.DeviceName;
    const PLC& device = result_.Device;
    // Parts that share a signature (ATmega48, ATmega48A) are one model file: the
    // signature decides; a part the table does not know is compared by its name.
    const std::optional<std::uint32_t> signature = PartSignature(part);
    const bool suits =
        signature ? *signature == device.Sig.Value() : EqualIgnoringCase(part, device.DeviceName);
    if (suits) continue;
    const std::string node =
        plan_.Node.Name.empty()
            ? "address " + std::to_string(plan_.Node.Address)
            : plan_.Node.Name + " (address " + std::to_string(plan_.Node.Address) + ")";
    // Only the last path component is shown: "build/app.elf" gives "app.elf".
    const std::string file = std::filesystem::path(source->Name).filename().string();
    return (file.empty() ? std::string("The file") : file) + " is built for " + part + ", but " +
           node + " is " +
           (device.DeviceName.empty() ? "another part" : "an " + device.DeviceName) +
           " (signature " + device.Sig.ToHex() + ")";
  }
  return std::nullopt;
}

void Sequence::UseSource(Step step) {
  if (IsReadStep(step)) return;
  const std::optional<SequenceSource>& source =
      IsFlashStep(step) ? plan_.FlashSource : plan_.EepromSource;
  // With no source in the plan, the step works on whatever state_.Source already holds.
  if (!source) return;
  state_.Source = source->Image;
  state_.SourceName = source->Name;
  // Source holds one image at a time, so exactly one of the two flags is set.
  state_.FlashFileLoaded = IsFlashStep(step);
  state_.EepromFileLoaded = !IsFlashStep(step);
}

void Sequence::StepEnded(Outcome outcome) {
  // Drops ends that belong to no step of this sequence, and a second end of a step already closed
  // by ForceEnd.
  if (!running_ || !stepRunning_) return;
  stepRunning_ = false;
  const OperationShell& shell = operations_.ReportingShell();
  // A port that failed is closed: whatever the operation saw of it, that is the cause.
  if (outcome != Outcome::Complete && !transceiver_.IsOpen()) outcome = Outcome::PortError;
  // Only Cancelled takes the stop reason; a step that completed or failed otherwise keeps its own
  // outcome. The port check above comes first, so a closed port outranks the stop.
  if (outcome == Outcome::Cancelled && stopped_) outcome = stopReason_;
  StepRecord record;
  record.Which = plan_.Steps[current_];
  record.Result = outcome;
  record.Seconds = shell.DeviceSeconds();
  if (outcome != Outcome::Complete) record.Error = shell.FailureText();
  // With no message from the shell, one is built from the port failure: "Port <name> error."
  // followed by the reasons, parted by spaces.
  if (outcome == Outcome::PortError && record.Error.empty()) {
    const PortFailure failure = transceiver_.LastPortFailure();
    record.Error = "Port " + failure.Name + " error.";
    for (const std::string& line : PortErrorReason(failure.Name, failure.Errno, failure.Reason))
      record.Error += " " + line;
  }
  // A refused step never ran its operation, so LastResult would not be about it.
  if (!stepRefused_) record.Details = operations_.LastResult();
  // Must precede the log line: Entry takes a read's file name from result_.SavedPath.
  if (IsReadStep(record.Which)) result_.SavedPath = shell.SavedPath();
  result_.Steps.push_back(record);
  result_.Seconds += record.Seconds;
  log_.Record(Entry(plan_, StepName(record.Which), record.Which, outcome, record.Seconds,
                    record.Error, &record.Details));
  if (hooks_.StepEnded) hooks_.StepEnded(record);
  if (outcome != Outcome::Complete || current_ + 1 >= plan_.Steps.size()) {
    Finish(outcome, record.Error);
    return;
  }
  // After this end has been handled in full, so the next step starts as its own operation.
  const std::size_t next = current_ + 1;
  // With lifetime_ as context, Qt discards the queued call if the sequence is destroyed first.
  QTimer::singleShot(0, &lifetime_, [this, next] { StartStep(next); });
}

void Sequence::ForceEnd(Outcome outcome) {
  // StepEnded clears stepRunning_, so a late end from the operation itself is ignored while no
  // other step runs.
  if (stepRunning_) StepEnded(outcome);
}

void Sequence::EndUnstarted(Outcome outcome, const std::string& error, double seconds) {
  log_.Record(Entry(plan_, FirstOperation(), std::nullopt, outcome, seconds, error));
  Finish(outcome, error);
}

void Sequence::Finish(Outcome outcome, const std::string& error) {
  // Cleared before the hook is called, so Finished sees Running() as false.
  running_ = false;
  result_.Result = outcome;
  result_.Error = error;
  if (hooks_.Finished) hooks_.Finished(result_);
}

void Sequence::LogUnreached(const SequencePlan& plan, Outcome outcome, const std::string& error) {
  const std::string operation = plan.Steps.empty() ? "identify" : StepName(plan.Steps.front());
  log_.Record(Entry(plan, operation, std::nullopt, outcome, 0, error));
}

std::string Sequence::FirstOperation() const {
  return plan_.Steps.empty() ? "identify" : StepName(plan_.Steps.front());
}

LogEntry Sequence::Entry(const SequencePlan& plan, const std::string& operation,
                         std::optional<Step> step, Outcome outcome, double seconds,
                         const std::string& error, const OperationResult* details) const {
  LogEntry entry;
  if (details != nullptr) {
    entry.ChecksumRereads = details->ChecksumRereads;
    entry.RepeatedRequests = details->RepeatedRequests;
    if (details->PartialImage) entry.PartialImage = details->PartialImageText;
    entry.EepromMerged = details->EepromMerged;
  }
  entry.Device = plan.Node.Name;
  entry.Address = plan.Node.Address;
  // Compared by address, not content: result_ describes plan_ alone, so a line for an unreached
  // node gets no model or signature from another device.
  const bool here = &plan == &plan_;
  if (here && result_.Identified) entry.Model = result_.Device.DeviceName;
  if (here && result_.Answered) entry.Signature = result_.Device.Sig.ToHex();
  entry.Operation = operation;
  // The file this operation used: a write's or verify's source; the data a read saved.
  const std::optional<Step> used =
      step ? step : (plan.Steps.empty() ? std::optional<Step>() : plan.Steps.front());
  if (used && !IsReadStep(*used)) {
    const std::optional<SequenceSource>& source =
        IsFlashStep(*used) ? plan.FlashSource : plan.EepromSource;
    if (source) {
      entry.File = LoggedPath(source->Path);
      entry.Sha256 = source->Sha256;
    }
  } else if (step && (outcome == Outcome::Complete || outcome == Outcome::SaveFailed)) {
    // Saved or not, read data are named by the bytes a saved file holds.
    entry.File = LoggedPath(result_.SavedPath);
    const std::string saved = operations_.ReportingShell().SavedSha256();
    // When the shell has no digest of a saved file, it is computed from the HEX lines in
    // SourceLines.
    entry.Sha256 = saved.empty() ? Sha256OfLines(state_.SourceLines) : saved;
  }
  entry.Result = OutcomeName(outcome);
  // A skipped operation gets no exit code.
  if (outcome != Outcome::Skipped) entry.ExitCode = static_cast<int>(ExitCodeFor(outcome));
  entry.Error = error;
  entry.Seconds = seconds;
  return entry;
}
