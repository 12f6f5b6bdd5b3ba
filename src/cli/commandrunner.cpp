#include "cli/commandrunner.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "cli/helptext.h"
#include "cli/jsonsummary.h"
#include "cli/memoryoperation.h"
#include "cli/outputpath.h"
#include "cli/sourceinput.h"
#include "cli/summaryline.h"
#include "cli/tracingdevice.h"
#include "image/filebytes.h"
#include "image/textfile.h"
#include "operations/identification.h"
#include "operations/outcome.h"
#include "ports/serialdevicefactory.h"
#include "tarvelinversion.h"

namespace {

Step StepOf(Command command) {
  switch (command) {
    case Command::WriteFlash:
      return Step::WriteFlash;
    case Command::ReadFlash:
      return Step::ReadFlash;
    case Command::VerifyFlash:
      return Step::VerifyFlash;
    case Command::WriteEeprom:
      return Step::WriteEeprom;
    case Command::ReadEeprom:
      return Step::ReadEeprom;
    case Command::VerifyEeprom:
    case Command::Identify:
    case Command::Scan:
    case Command::Ports:
    case Command::Operations:
      break;
  }
  return Step::VerifyEeprom;
}

bool IsFlash(Command command) {
  return command == Command::WriteFlash || command == Command::ReadFlash ||
         command == Command::VerifyFlash;
}

std::string Milliseconds(double seconds) {
  return std::to_string(static_cast<long long>(seconds * 1000));
}

// A path as the file system would take it, so that two spellings of one file compare equal.
std::string SamePathKey(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace

CommandRunner::CommandRunner(const CliOptions& options, Console& console,
                             std::string modelDirectory, const CliTimings& timings)
    : options_(options),
      console_(console),
      modelDirectory_(std::move(modelDirectory)),
      timings_(timings),
      transceiver_(timings.Protocol),
      shell_(console, state_, transceiver_, options.Yes, timings.ProgressLineInterval),
      operations_(state_, transceiver_, shell_),
      log_(options.NoLog ? std::string() : options.Log.value_or(OperationLog::DefaultPath())),
      sequence_(state_, transceiver_, operations_, log_, modelDirectory_),
      runner_(shell_, operations_, sequence_, console, timings.Protocol.WatchDog),
      watcher_([this] { runner_.Interrupt(SignalOutcome()); }) {
  report_.Cmd = options_.Cmd;
  report_.File = options_.File;
  // The work is done either way; a log that cannot be written is said once.
  log_.SetFailureReporter([this](const std::string& error) { console_.Error(error); });
}

CommandRunner::~CommandRunner() { transceiver_.Close(); }

ExitCode CommandRunner::Run() {
  report_.Code = Prepare();
  // A run that fails before the devices still leaves a line for each one it was for: the
  // operation that failed says why, the others were skipped.
  if (unreached_ && options_.Cmd != Command::Scan) {
    for (const DeviceTarget& target : targets_) {
      for (std::size_t i = 0; i < options_.Operations.size(); ++i) {
        if (i == unreachedOperation_) {
          sequence_.LogUnreached(PlanFor(target, i), *unreached_, report_.Error);
        } else {
          sequence_.LogUnreached(PlanFor(target, i), Outcome::Skipped,
                                 "The run stopped before this operation.");
        }
      }
    }
  }
  if (report_.Code == ExitCode::Success) {
    if (options_.Cmd == Command::Scan) {
      Scan();
    } else {
      ProcessDevices();
    }
  }
  if (watcher_.Interrupted()) report_.Code = Worse(report_.Code, SignalExitCode(watcher_.Signal()));
  PrintReport();
  return report_.Code;
}

ExitCode CommandRunner::Prepare() {
  for (ExitCode (CommandRunner::*step)() :
       {&CommandRunner::LoadConfiguration, &CommandRunner::ChooseTargets,
        &CommandRunner::ReadSources, &CommandRunner::CheckConfirmation, &CommandRunner::OpenPort}) {
    const ExitCode code = (this->*step)();
    if (code != ExitCode::Success) return code;
  }
  return ExitCode::Success;
}

ExitCode CommandRunner::LoadConfiguration() {
  try {
    config_ = LoadCliConfig(options_);
  } catch (const StartupError& error) {
    return StopWith(ExitCode::Configuration, error.what());
  }
  report_.Port = config_.Port.Port;
  report_.Baudrate = config_.Port.Baudrate;
  log_.SetContext({"tarvelin-cli " TARVELIN_VERSION, config_.Port.Port, OperationLog::NewRunId()});
  if (!config_.Folder.empty()) console_.Detail("configuration from " + config_.Folder);
  console_.Detail("port " + config_.Port.Port + " at " + std::to_string(config_.Port.Baudrate) +
                  " baud" + (config_.Prefix ? ", with the bytes of prefix.cfg" : ""));
  return ExitCode::Success;
}

ExitCode CommandRunner::ChooseTargets() {
  if (options_.Cmd == Command::Scan) {
    targets_ = ScanTargets(options_);
    return ExitCode::Success;
  }
  try {
    targets_ = ResolveTargets(options_, config_.Items);
  } catch (const UnknownDevice& error) {
    return StopWith(ExitCode::Configuration, error.what());
  }
  if (targets_.empty()) return StopWith(ExitCode::Configuration, "items.cfg lists no device");
  const ExitCode files = CheckReadFiles();
  return files == ExitCode::Success ? CheckSaveTargets() : files;
}

ExitCode CommandRunner::CheckReadFiles() {
  // path -> the read that saves it: its place among the operations, and its name
  std::map<std::string, std::pair<std::size_t, std::string>> saved;
  for (std::size_t i = 0; i < options_.Operations.size(); ++i) {
    const MemoryOperation& operation = options_.Operations[i];
    if (!IsRead(operation.Cmd)) continue;
    const std::string name =
        operation.Text.empty() ? CommandName(operation.Cmd) : OperationLabel(operation);
    if (targets_.size() > 1 && !HasDevicePlaceholder(operation.File)) {
      return StopWithUsage("With several devices the FILE of " + name +
                           " needs {address} or {name}, so that each device gets its own file.");
    }
    if (const auto shared = SharedOutputPath(operation.File, targets_)) {
      return StopWithUsage("Two devices would be saved to the same file " + *shared +
                           "; use {address} in the FILE.");
    }
    for (const DeviceTarget& target : targets_) {
      const std::string path = ExpandOutputPath(operation.File, target);
      const auto [owner, added] = saved.emplace(SamePathKey(path), std::make_pair(i, name));
      if (!added && owner->second.first != i) {
        return StopWithUsage(owner->second.second + " and " + name + " would both save to " + path +
                             "; give each read its own FILE.");
      }
    }
  }
  // Every source is read before the first operation: one that a read of the same run
  // saves would be the file as it was, not the data read.
  for (const MemoryOperation& operation : options_.Operations) {
    if (!TakesFile(operation.Cmd) || IsRead(operation.Cmd) || operation.File == "-") continue;
    const auto reader = saved.find(SamePathKey(operation.File));
    if (reader != saved.end()) {
      return StopWithUsage(operation.File + " is saved by " + reader->second.second +
                           " and read by " + OperationLabel(operation) +
                           ", but every source is read before the first operation; use two runs.");
    }
  }
  return ExitCode::Success;
}

// A FILE that cannot be saved is refused before the device is read, not after the read.
ExitCode CommandRunner::CheckSaveTargets() {
  for (const MemoryOperation& operation : options_.Operations) {
    if (!IsRead(operation.Cmd)) continue;
    for (const DeviceTarget& target : targets_) {
      const std::string path = ExpandOutputPath(operation.File, target);
      if (path == "-") continue;
      if (const SaveProblem problem = SaveTargetProblem(path)) {
        return StopWith(ExitCode::SaveFailed,
                        "Cannot save to " + path + ": " + problem.Reason + "; nothing was read.");
      }
    }
  }
  return ExitCode::Success;
}

ExitCode CommandRunner::ReadSources() {
  sources_.assign(options_.Operations.size(), std::nullopt);
  for (std::size_t i = 0; i < options_.Operations.size(); ++i) {
    const ExitCode code = ReadSource(i);
    if (code != ExitCode::Success) {
      unreachedOperation_ = i;
      return code;
    }
  }
  return ExitCode::Success;
}

ExitCode CommandRunner::ReadSource(std::size_t index) {
  const MemoryOperation& operation = options_.Operations[index];
  if (!TakesFile(operation.Cmd) || IsRead(operation.Cmd)) return ExitCode::Success;
  SourceImage source;
  std::string sha256;
  try {
    // Nothing has been sent yet: Ctrl-C may end a wait for a slow pipe the usual way.
    const InterruptWatcher::Pause waitingForInput;
    const std::string bytes = ReadSourceBytes(operation.File);
    sha256 = Sha256Of(bytes);
    source = ReadSourceImage(bytes, operation.Format.value_or(DetectFormat(operation.File, bytes)));
  } catch (const FileOpenError& error) {
    unreached_ = Outcome::SourceFileError;
    return StopWith(ExitCode::SourceFile, error.what());
  }
  sources_[index] = SequenceSource{source, operation.File, operation.File, sha256};
  // A file that is not what its format says is refused once, before any device is asked.
  const SourceData& data =
      source.For(IsFlash(operation.Cmd) ? MemoryKind::Flash : MemoryKind::Eeprom);
  if (!data.Image) {
    unreached_ = Outcome::SourceFormatError;
    // Among several operations' files the message names the one that is wrong.
    const std::string where = operation.Text.empty() ? "" : operation.File + ": ";
    return StopWith(ExitCode::SourceFile, "Source file format error.\n" + where + data.Problem);
  }
  console_.Detail("source " + operation.File + ": " + FormatTitle(source.Format) + ", " +
                  std::to_string(data.Image->Length()) + " bytes");
  return ExitCode::Success;
}

// A write asks before it sends. Without --yes and without a terminal the answer could
// only be No, so the run stops here, before the port is opened and anything is sent.
ExitCode CommandRunner::CheckConfirmation() {
  if (options_.Yes || options_.DryRun) return ExitCode::Success;
  const MemoryOperation* write = nullptr;
  bool standardInput = false;
  for (const MemoryOperation& operation : options_.Operations) {
    if (IsWrite(operation.Cmd) && write == nullptr) write = &operation;
    if (TakesFile(operation.Cmd) && !IsRead(operation.Cmd) && ReadsStandardInput(operation.File))
      standardInput = true;
  }
  if (write == nullptr) return ExitCode::Success;
  if (standardInput) {
    return StopWith(ExitCode::Declined, CommandName(write->Cmd) +
                                            " asks before it writes, and standard input "
                                            "carried the file: nothing was sent; pass --yes "
                                            "to answer Yes.");
  }
  if (console_.CanAsk()) return ExitCode::Success;
  return StopWith(ExitCode::Declined,
                  CommandName(write->Cmd) +
                      " asks before it writes, and there is no terminal to ask on: nothing "
                      "was sent; pass --yes to answer Yes.");
}

ExitCode CommandRunner::OpenPort() {
  transceiver_.SetDeviceFactory(options_.Trace ? TracingFactory(MakeSerialDevice, stderr)
                                               : SerialDeviceFactory(MakeSerialDevice));
  transceiver_.SetPortErrorReporter(
      [this](const std::string& text) { shell_.ShowPortError(text); });
  transceiver_.SetLineOptions(config_.Port.Line);
  transceiver_.StopListening();
  if (config_.Prefix && !transceiver_.SetPrefix(*config_.Prefix)) {
    return StopWith(ExitCode::Configuration, PrefixTooLong(config_.Prefix->Length()).what());
  }
  if (!transceiver_.Open(config_.Port.Port, config_.Port.Baudrate)) {
    report_.Error =
        shell_.Errors().empty() ? "Port " + config_.Port.Port + " error." : shell_.Errors().front();
    report_.PortReason = shell_.PortReason();
    unreached_ = Outcome::PortError;
    return ExitCode::Port;
  }
  if (!config_.Folder.empty()) console_.Detail("configuration from " + config_.Folder);
  console_.Detail("port " + config_.Port.Port + " open");
  if (!transceiver_.LineNote().empty()) console_.Detail(transceiver_.LineNote());
  return ExitCode::Success;
}

ExitCode CommandRunner::StopWith(ExitCode code, const std::string& message) {
  console_.Error(message);
  report_.Error = message;
  return code;
}

ExitCode CommandRunner::StopWithUsage(const std::string& message) {
  const ExitCode code = StopWith(ExitCode::Usage, message);
  console_.Error(UsageHint);
  return code;
}

void CommandRunner::ProcessDevices() {
  std::size_t done = 0;
  for (const DeviceTarget& target : targets_) {
    if (watcher_.Poll()) break;
    const ExitCode code = ProcessDevice(target);
    ++done;
    if (StopAfter(code)) break;
  }
  // The devices the run stopped before have their lines too.
  for (std::size_t i = done; i < targets_.size(); ++i) {
    for (std::size_t operation = 0; operation < options_.Operations.size(); ++operation) {
      sequence_.LogUnreached(PlanFor(targets_[i], operation), Outcome::Skipped,
                             "The run stopped before this device.");
    }
  }
}

bool CommandRunner::StopAfter(ExitCode code) const {
  // A port that failed stays closed: every further device would fail the same way.
  if (code == ExitCode::Port || watcher_.Interrupted()) return true;
  return options_.StopOnError && code != ExitCode::Success;
}

ExitCode CommandRunner::ProcessDevice(const DeviceTarget& target) {
  const std::size_t count = options_.Operations.size();
  ExitCode worst = ExitCode::Success;
  for (std::size_t i = 0; i < count; ++i) {
    // A signal between two operations stops the rest; the one it came in ended as it will.
    if (i > 0 && watcher_.Poll()) {
      SkipOperations(target, i, &report_.Devices.back());
      break;
    }
    DeviceResult result = RunOperation(target, i);
    worst = Worse(worst, result.Code);
    // A dry run identifies once and stands for every operation.
    if (options_.DryRun) {
      DryRunEntries(result);
      break;
    }
    Add(result);
    if (result.Code != ExitCode::Success) {
      if (i + 1 < count) SkipOperations(target, i + 1, &report_.Devices.back());
      break;
    }
  }
  return worst;
}

void CommandRunner::DryRunEntries(const DeviceResult& identified) {
  for (const MemoryOperation& operation : options_.Operations) {
    DeviceResult entry = identified;
    entry.Op = operation;
    Add(entry);
    // A device that did not pass has one line: the rest would repeat it.
    if (identified.Code != ExitCode::Success) break;
  }
}

void CommandRunner::SkipOperations(const DeviceTarget& target, std::size_t from,
                                   DeviceResult* failed) {
  std::string texts;
  for (std::size_t i = from; i < options_.Operations.size(); ++i) {
    const MemoryOperation& operation = options_.Operations[i];
    sequence_.LogUnreached(PlanFor(target, i), Outcome::Skipped,
                           "The run stopped before this operation.");
    texts += (texts.empty() ? "" : ", ") + operation.Text;
    if (failed != nullptr) failed->NotRun.push_back(operation.Text);
  }
  if (!options_.Json) Summary(target.Label() + ": not run: " + texts + "\n");
}

void CommandRunner::Add(const DeviceResult& result) {
  report_.Code = Worse(report_.Code, result.Code);
  const bool silent = options_.Silent && result.Code == ExitCode::Success;
  if (!options_.Json && !silent) Summary(SummaryLine(result, result.Op.Cmd, options_.DryRun));
  report_.Devices.push_back(result);
}

void CommandRunner::Scan() {
  ProgressDisplay progress(console_, timings_.ProgressLineInterval);
  progress.Start();
  progress.SetMaximum(static_cast<int>(targets_.size()));
  ExitCode worst = ExitCode::Success;
  int asked = 0;
  for (const DeviceTarget& target : targets_) {
    if (watcher_.Poll()) break;
    progress.SetStatus("address " + std::to_string(target.Address));
    DeviceResult result;
    result.Target = target;
    shell_.BeginDevice();
    result.Code = Identify(result);
    progress.SetPosition(++asked);
    if (result.Code == ExitCode::Port) {
      report_.Code = ExitCode::Port;
      break;
    }
    if (!result.Answered) continue;
    result.Result = result.Identified ? Outcome::Complete : Outcome::NotIdentified;
    Finish(result);
    worst = Worse(worst, result.Code);
    report_.Devices.push_back(result);
    if (!options_.Json) console_.Out(SummaryLine(result, Command::Scan));
  }
  progress.Finish();
  if (report_.Code == ExitCode::Port) return;
  if (watcher_.Interrupted()) {
    report_.Code = worst;
    return;
  }
  report_.Code = report_.Devices.empty() ? ExitCode::DeviceNotFound : worst;
  if (report_.Devices.empty()) console_.Error("No device answered.");
}

DeviceResult CommandRunner::RunOperation(const DeviceTarget& target, std::size_t index) {
  const MemoryOperation& operation = options_.Operations[index];
  DeviceResult result;
  result.Target = target;
  result.Op = operation;
  shell_.BeginDevice();
  console_.Info(target.Label() + ": " + CommandName(operation.Cmd) + FileOf(operation, target));
  if (IsRead(operation.Cmd))
    shell_.SetSaveTarget(ExpandOutputPath(operation.File, target), SaveFormatOf(operation));
  Sequence::Hooks hooks;
  // A Ctrl-C during the identification, or between two steps, stops the command
  // before it sends anything more.
  hooks.BeforeStep = [this](Step) -> std::optional<Outcome> {
    if (watcher_.Poll()) return SignalOutcome();
    return std::nullopt;
  };
  hooks.Identified = [this, &result](const SequenceResult& identified) {
    result.Device = identified.Device;
    result.Identified = true;
    console_.Detail(result.Target.Label() + ": " + DeviceFacts(result));
  };
  hooks.StepStarting = [this](Step step) { console_.Detail(StepName(step) + " starts"); };
  hooks.StepEnded = [this](const StepRecord& step) {
    console_.Detail(StepName(step.Which) + " ends: " + ExitCodeName(ExitCodeFor(step.Result)) +
                    " after " + Milliseconds(step.Seconds) + " ms");
  };
  const SequenceResult done = runner_.Run(PlanFor(target, index), std::move(hooks));
  result.Answered = done.Answered;
  result.Identified = done.Identified;
  result.Device = done.Device;
  for (const StepRecord& step : done.Steps) {
    result.Steps.push_back(StepName(step.Which));
    result.ChecksumRereads += step.Details.ChecksumRereads;
    result.RepeatedRequests += step.Details.RepeatedRequests;
    if (step.Details.PartialImage) result.PartialImage = step.Details.PartialImageText;
    if (!IsReadStep(step.Which) && !IsWriteStep(step.Which) && step.Result == Outcome::Complete)
      result.Verified = true;
  }
  result.Code = shell_.PortFailed() ? ExitCode::Port : ExitCodeFor(done.Result);
  if (done.Result == Outcome::DeviceNotFound && !shell_.PortFailed()) {
    if (done.Steps.empty()) {
      // The status text says which address answered when another one did.
      const std::string& reason = shell_.LastStatus();
      Report(result, reason.empty() ? shell_.DeviceText() : shell_.DeviceText() + ": " + reason);
    } else {
      Report(result, "Device lost: address " + std::to_string(result.Target.Address) +
                         " no longer answers with signature " + result.Device.Sig.ToHex());
    }
  }
  if (IsRead(operation.Cmd) && shell_.Saved()) {
    result.File = ExpandOutputPath(operation.File, result.Target);
    // A Ctrl-C that came while the file was being saved is taken now: the save was
    // finished (a half file is never left), and the run still ends as interrupted.
    if (watcher_.Interrupted() || watcher_.Poll()) {
      console_.Error("Interrupted: " + result.File + " was saved before the interrupt.");
    }
  }
  result.Seconds = done.Seconds;
  result.Result = done.Result;
  Finish(result);
  return result;
}

Outcome CommandRunner::SignalOutcome() const {
  if (watcher_.Signal() == TerminateSignal) return Outcome::Terminated;
  if (watcher_.Signal() == HangUpSignal) return Outcome::HungUp;
  return Outcome::Cancelled;
}

SequencePlan CommandRunner::PlanFor(const DeviceTarget& target, std::size_t index) const {
  SequencePlan plan;
  plan.Node = {target.Name, target.Address};
  // A device chosen by its address is logged by its items.cfg name all the same.
  for (const DeviceItem& item : config_.Items) {
    if (plan.Node.Name.empty() && item.Address == target.Address) plan.Node.Name = item.Name;
  }
  // The operations after the first work on the device it identified.
  plan.Identify = index == 0;
  plan.ExpectedModels = options_.Expect;
  plan.Force = options_.Force;
  const MemoryOperation& operation = options_.Operations[index];
  // The first operation checks the part of every write, before anything is written; a dry
  // run, which writes nothing, checks them all the same.
  for (std::size_t other = options_.DryRun ? 0 : 1; index == 0 && other < sources_.size();
       ++other) {
    if (IsWrite(options_.Operations[other].Cmd) && sources_[other])
      plan.OtherWrites.push_back(*sources_[other]);
  }
  // A dry run goes as far as the identification and the model check.
  if (operation.Cmd == Command::Identify || options_.DryRun) return plan;
  const Step step = StepOf(operation.Cmd);
  plan.Steps.push_back(step);
  if (IsWriteStep(step) && options_.Verify) plan.Steps.push_back(VerifyStepOf(step));
  if (!IsReadStep(step)) {
    SequenceSource source = index < sources_.size() && sources_[index]
                                ? *sources_[index]
                                : SequenceSource{SourceImage{}, operation.File, operation.File, ""};
    (IsFlashStep(step) ? plan.FlashSource : plan.EepromSource) = std::move(source);
  }
  return plan;
}

ExitCode CommandRunner::Identify(DeviceResult& result) {
  state_.CurrentDevice = PLC{};
  const bool connected =
      IdentifyDevice(state_, transceiver_, shell_, result.Target.Address, modelDirectory_);
  result.Device = state_.CurrentDevice;
  result.Answered = result.Device.Sig != 0;
  result.Identified = connected;
  if (connected) {
    console_.Detail(result.Target.Label() + ": " + DeviceFacts(result));
    return ExitCode::Success;
  }
  if (shell_.PortFailed()) return ExitCode::Port;
  if (!result.Answered) return ExitCode::DeviceNotFound;
  // The model file is missing or holds a bad value; the message has been shown.
  return ExitCode::Configuration;
}

std::string CommandRunner::FileOf(const MemoryOperation& operation,
                                  const DeviceTarget& target) const {
  if (!TakesFile(operation.Cmd)) return "";
  return " " + (IsRead(operation.Cmd) ? ExpandOutputPath(operation.File, target) : operation.File);
}

void CommandRunner::Report(DeviceResult& result, const std::string& text) {
  console_.Error(text);
  result.Errors.push_back(text);
}

void CommandRunner::Finish(DeviceResult& result) {
  result.Status = shell_.LastStatus();
  if (shell_.PortFailed()) result.PortReason = shell_.PortReason();
  // The operations' messages came first; the runner's own close the list.
  result.Errors.insert(result.Errors.begin(), shell_.Errors().begin(), shell_.Errors().end());
}

void CommandRunner::Summary(const std::string& line) {
  // Standard output carries the read's data: the summary keeps clear of them.
  if (ReadsToStandardOutput()) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    console_.Error(text);
  } else {
    console_.Out(line);
  }
}

bool CommandRunner::ReadsToStandardOutput() const {
  for (const MemoryOperation& operation : options_.Operations) {
    if (IsRead(operation.Cmd) && IsStandardStream(operation.File)) return true;
  }
  return false;
}

void CommandRunner::PrintReport() {
  if (options_.Json) console_.Out(JsonSummary(report_));
}
