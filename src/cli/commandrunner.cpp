#include "cli/commandrunner.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "cli/expectedmodel.h"
#include "cli/helptext.h"
#include "cli/jsonsummary.h"
#include "cli/outputpath.h"
#include "cli/sourceinput.h"
#include "cli/sourcelines.h"
#include "cli/summaryline.h"
#include "cli/tracingdevice.h"
#include "image/configtext.h"
#include "image/filebytes.h"
#include "operations/identification.h"
#include "ports/serialdevicefactory.h"

namespace {

OperationRunner::Starter StarterOf(Command command) {
  switch (command) {
    case Command::WriteFlash:
      return &DeviceOperations::WriteFlashButtonClick;
    case Command::ReadFlash:
      return &DeviceOperations::ReadFlashButtonClick;
    case Command::VerifyFlash:
      return &DeviceOperations::VerifyFlashButtonClick;
    case Command::WriteEeprom:
      return &DeviceOperations::WriteEEPButtonClick;
    case Command::ReadEeprom:
      return &DeviceOperations::ReadEEPButtonClick;
    case Command::VerifyEeprom:
      return &DeviceOperations::VerifyEEPButtonClick;
    case Command::Identify:
    case Command::Scan:
      break;
  }
  return nullptr;
}

Command VerifyOf(Command write) {
  return write == Command::WriteFlash ? Command::VerifyFlash : Command::VerifyEeprom;
}

bool IsFlash(Command command) {
  return command == Command::WriteFlash || command == Command::ReadFlash ||
         command == Command::VerifyFlash;
}

std::string Milliseconds(std::chrono::steady_clock::time_point start) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count());
}

// A file named in the log by its full path, so the line means the same read anywhere;
// "-" (standard input or output) stays as it is.
std::string LoggedPath(const std::string& path) {
  if (path.empty() || path == "-") return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.string();
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

CommandRunner::CommandRunner(const CliOptions& options, Console& console,
                             std::string modelDirectory)
    : options_(options),
      console_(console),
      modelDirectory_(std::move(modelDirectory)),
      transceiver_(COMport::Instance()),
      shell_(console, state_, transceiver_, options.Yes),
      operations_(state_, transceiver_, shell_),
      runner_(shell_, operations_, console),
      log_(options.NoLog ? std::string() : options.Log.value_or(OperationLog::DefaultPath())),
      watcher_([this] { runner_.Interrupt(); }) {
  if (options_.WatchDogMs)
    runner_.SetWatchDogInterval(std::chrono::milliseconds(*options_.WatchDogMs));
  if (options_.ProgressIntervalMs)
    shell_.SetProgressInterval(std::chrono::milliseconds(*options_.ProgressIntervalMs));
  report_.Cmd = options_.Cmd;
  report_.File = options_.File;
}

ExitCode CommandRunner::Run() {
  report_.Code = Prepare();
  if (report_.Code == ExitCode::Success) {
    if (options_.Cmd == Command::Scan) {
      Scan();
    } else {
      ProcessDevices();
    }
  }
  if (watcher_.Interrupted()) report_.Code = Worse(report_.Code, ExitCode::Interrupted);
  PrintReport();
  return report_.Code;
}

ExitCode CommandRunner::Prepare() {
  for (ExitCode (CommandRunner::*step)() :
       {&CommandRunner::LoadConfiguration, &CommandRunner::ChooseTargets,
        &CommandRunner::ReadSource, &CommandRunner::CheckConfirmation, &CommandRunner::OpenPort}) {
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
  if (IsRead(options_.Cmd) && targets_.size() > 1 && !HasDevicePlaceholder(options_.File)) {
    return StopWithUsage(std::string("With several devices the FILE of ") +
                         CommandName(options_.Cmd) +
                         " needs {address} or {name}, so that each device gets its own file.");
  }
  if (const auto shared =
          IsRead(options_.Cmd) ? SharedOutputPath(options_.File, targets_) : std::nullopt) {
    return StopWithUsage("Two devices would be saved to the same file " + *shared +
                         "; use {address} in the FILE.");
  }
  return IsRead(options_.Cmd) ? CheckSaveTargets() : ExitCode::Success;
}

// A FILE that cannot be saved is refused before the device is read, not after the read.
ExitCode CommandRunner::CheckSaveTargets() {
  for (const DeviceTarget& target : targets_) {
    const std::string path = ExpandOutputPath(options_.File, target);
    if (path == "-") continue;
    if (const SaveProblem problem = SaveTargetProblem(path)) {
      return StopWith(ExitCode::SaveFailed,
                      "Cannot save to " + path + ": " + problem.Reason + "; nothing was read.");
    }
  }
  return ExitCode::Success;
}

ExitCode CommandRunner::ReadSource() {
  if (!TakesFile(options_.Cmd) || IsRead(options_.Cmd)) return ExitCode::Success;
  try {
    // Nothing has been sent yet: Ctrl-C may end a wait for a slow pipe the usual way.
    const InterruptWatcher::Pause waitingForInput;
    const std::string bytes = ReadSourceBytes(options_.File);
    sourceSha256_ = Sha256Of(bytes);
    source_ = SourceLines(bytes, options_.Format.value_or(FormatOfFileName(options_.File)),
                          IsFlash(options_.Cmd) ? MemoryKind::Flash : MemoryKind::Eeprom);
  } catch (const FileOpenError& error) {
    return StopWith(ExitCode::SourceFile, error.what());
  } catch (const SourceFormatError& error) {
    return StopWith(ExitCode::SourceFile,
                    std::string("Source file format error.\n") + error.what());
  }
  console_.Detail("source " + options_.File + ": " + std::to_string(source_.size()) + " lines");
  return ExitCode::Success;
}

// A write asks before it sends. Without --yes and without a terminal the answer could
// only be No, so the run stops here, before the port is opened and anything is sent.
ExitCode CommandRunner::CheckConfirmation() {
  if (!IsWrite(options_.Cmd) || options_.Yes) return ExitCode::Success;
  if (ReadsStandardInput(options_.File)) {
    return StopWith(ExitCode::Declined, CommandName(options_.Cmd) +
                                            " asks before it writes, and standard input "
                                            "carried the file: nothing was sent; pass --yes "
                                            "to answer Yes.");
  }
  if (console_.CanAsk()) return ExitCode::Success;
  return StopWith(ExitCode::Declined,
                  CommandName(options_.Cmd) +
                      " asks before it writes, and there is no terminal to ask on: nothing "
                      "was sent; pass --yes to answer Yes.");
}

ExitCode CommandRunner::OpenPort() {
  COMport& port = COMport::Instance();
  port.SetDeviceFactory(options_.Trace ? TracingFactory(MakeSerialDevice, stderr)
                                       : SerialDeviceFactory(MakeSerialDevice));
  transceiver_.SetPortErrorReporter(
      [this](const std::string& text) { shell_.ShowPortError(text); });
  port.SetLineOptions(config_.Port.Line);
  transceiver_.StopListening();
  if (config_.Prefix && !transceiver_.SetPrefix(*config_.Prefix)) {
    return StopWith(ExitCode::Configuration, PrefixTooLong(config_.Prefix->Length()).what());
  }
  if (!transceiver_.Open(config_.Port.Port, config_.Port.Baudrate)) {
    report_.Error =
        shell_.Errors().empty() ? "Port " + config_.Port.Port + " error." : shell_.Errors().front();
    report_.PortReason = shell_.PortReason();
    return ExitCode::Port;
  }
  if (!config_.Folder.empty()) console_.Detail("configuration from " + config_.Folder);
  console_.Detail("port " + config_.Port.Port + " open");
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
  for (const DeviceTarget& target : targets_) {
    if (watcher_.Poll()) break;
    report_.Devices.push_back(ProcessDevice(target));
    const DeviceResult& result = report_.Devices.back();
    report_.Code = Worse(report_.Code, result.Code);
    if (!options_.Json) Summary(SummaryLine(result, options_.Cmd));
    if (StopAfter(result)) break;
  }
}

bool CommandRunner::StopAfter(const DeviceResult& result) const {
  // A port that failed stays closed: every further device would fail the same way.
  if (result.Code == ExitCode::Port || result.Code == ExitCode::Interrupted) return true;
  return options_.StopOnError && result.Code != ExitCode::Success;
}

void CommandRunner::Scan() {
  ProgressDisplay progress(console_);
  if (options_.ProgressIntervalMs)
    progress.SetLineInterval(std::chrono::milliseconds(*options_.ProgressIntervalMs));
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
    result.Code = Identify(result, false);
    progress.SetPosition(++asked);
    if (result.Code == ExitCode::Port) {
      report_.Code = ExitCode::Port;
      break;
    }
    if (!result.Answered) continue;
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

DeviceResult CommandRunner::ProcessDevice(const DeviceTarget& target) {
  const auto start = std::chrono::steady_clock::now();
  DeviceResult result;
  result.Target = target;
  shell_.BeginDevice();
  console_.Info(target.Label() + ": " + CommandName(options_.Cmd) + FileOf(target));
  result.Code = Identify(result, true);
  if (result.Code == ExitCode::Success && !options_.Expect.empty() &&
      !IsExpectedModel(result.Device, options_.Expect)) {
    Report(result, UnexpectedModelText(result.Device, options_.Expect));
    result.Code = ExitCode::WrongModel;
  }
  if (result.Code == ExitCode::Success && options_.Cmd != Command::Identify) {
    // A Ctrl-C during the identification stops the command before it sends anything.
    result.Code = watcher_.Poll() ? ExitCode::Interrupted : RunCommand(result);
  } else if (options_.Cmd != Command::Identify) {
    // A node the command never reached is logged too: the line shows it was skipped.
    Log(result, options_.Cmd,
        result.Code == ExitCode::Port             ? Outcome::PortError
        : result.Code == ExitCode::DeviceNotFound ? Outcome::DeviceNotFound
                                                  : Outcome::Refused,
        SecondsSince(start));
  }
  result.Seconds = SecondsSince(start);
  Finish(result);
  return result;
}

ExitCode CommandRunner::Identify(DeviceResult& result, bool announceMissing) {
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
  if (!result.Answered) {
    // The status text says which address answered when another one did.
    const std::string& reason = shell_.LastStatus();
    if (announceMissing)
      Report(result, reason.empty() ? shell_.DeviceText() : shell_.DeviceText() + ": " + reason);
    return ExitCode::DeviceNotFound;
  }
  // The model file is missing or holds a bad value; the message has been shown.
  return ExitCode::Configuration;
}

ExitCode CommandRunner::RunCommand(DeviceResult& result) {
  state_.SourceLines = source_;
  state_.SourceName = options_.File;
  state_.FlashFileLoaded = IsFlash(options_.Cmd);
  state_.EepromFileLoaded = !state_.FlashFileLoaded;
  if (IsRead(options_.Cmd)) shell_.SetSaveTarget(ExpandOutputPath(options_.File, result.Target));
  Outcome outcome = RunStep(result, options_.Cmd);
  if (outcome == Outcome::Complete && options_.Verify && !watcher_.Poll()) {
    outcome = RunStep(result, VerifyOf(options_.Cmd));
  }
  if (outcome == Outcome::DeviceNotFound && !shell_.PortFailed()) {
    Report(result, "Device lost: address " + std::to_string(result.Target.Address) +
                       " no longer answers with signature " + result.Device.Sig.ToHex());
  }
  if (IsRead(options_.Cmd) && shell_.Saved()) {
    result.File = ExpandOutputPath(options_.File, result.Target);
    // A Ctrl-C that came while the file was being saved is taken now: the save was
    // finished (a half file is never left), and the run still ends as interrupted.
    if (watcher_.Interrupted() || watcher_.Poll()) {
      console_.Error("Interrupted: " + result.File + " was saved before the interrupt.");
    }
  }
  return shell_.PortFailed() ? ExitCode::Port : ExitCodeFor(outcome);
}

Outcome CommandRunner::RunStep(DeviceResult& result, Command step) {
  result.Steps.push_back(CommandName(step));
  console_.Detail(CommandName(step) + " starts");
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = runner_.Run(StarterOf(step));
  console_.Detail(CommandName(step) + " ends: " + ExitCodeName(ExitCodeFor(outcome)) + " after " +
                  Milliseconds(start) + " ms");
  Log(result, step, shell_.PortFailed() ? Outcome::PortError : outcome, SecondsSince(start));
  return outcome;
}

void CommandRunner::Log(const DeviceResult& result, Command step, Outcome outcome, double seconds) {
  LogEntry entry;
  entry.Device = result.Target.Name;
  entry.Address = result.Target.Address;
  entry.Model = result.Identified ? result.Device.DeviceName : "";
  entry.Operation = CommandName(step);
  if (!IsRead(step)) {
    entry.File = LoggedPath(options_.File);
    entry.Sha256 = sourceSha256_;
  } else if (shell_.Saved()) {
    const std::string saved = ExpandOutputPath(options_.File, result.Target);
    entry.File = LoggedPath(saved);
    entry.Sha256 = Sha256OfFile(saved);
  }
  entry.Result = OutcomeName(outcome);
  entry.Seconds = seconds;
  if (log_.Append(entry) || logFailed_) return;
  // The work is done either way; a log that cannot be written is said once.
  logFailed_ = true;
  console_.Error(log_.LastError());
}

std::string CommandRunner::FileOf(const DeviceTarget& target) const {
  if (!TakesFile(options_.Cmd)) return "";
  return " " + (IsRead(options_.Cmd) ? ExpandOutputPath(options_.File, target) : options_.File);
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
  if (IsRead(options_.Cmd) && IsStandardStream(options_.File)) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    console_.Error(text);
  } else {
    console_.Out(line);
  }
}

void CommandRunner::PrintReport() {
  if (options_.Json) console_.Out(JsonSummary(report_));
}
