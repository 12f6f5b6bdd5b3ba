#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cliconfig.h"
#include "cli/clishell.h"
#include "cli/clitimings.h"
#include "cli/console.h"
#include "cli/devicetarget.h"
#include "cli/interruptwatcher.h"
#include "cli/operationrunner.h"
#include "cli/options.h"
#include "cli/runreport.h"
#include "image/sourceimage.h"
#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "operations/operationlog.h"
#include "operations/programstate.h"
#include "operations/sequence.h"

// One run of tarvelin-cli: the configuration, the source file and the port, then the
// command for each device in turn, a summary line per device (or the --json document)
// on standard output, and the exit code of the worst outcome.
class CommandRunner {
 public:
  CommandRunner(const CliOptions& options, Console& console, std::string modelDirectory,
                const CliTimings& timings);
  // Closes the port first, so that no chunk reaches a receiver or shell on the way out.
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  ExitCode Run();

 private:
  ExitCode Prepare();
  ExitCode LoadConfiguration();
  ExitCode ChooseTargets();
  ExitCode CheckSaveTargets();
  ExitCode ReadSource();
  ExitCode CheckConfirmation();
  ExitCode OpenPort();
  ExitCode StopWith(ExitCode code, const std::string& message);
  // StopWith(ExitCode::Usage, message), then the hint where help is.
  ExitCode StopWithUsage(const std::string& message);

  void ProcessDevices();
  void Scan();
  DeviceResult ProcessDevice(const DeviceTarget& target);
  // What the command does with one device.
  SequencePlan PlanFor(const DeviceTarget& target) const;
  // The outcome of a step the signal that came stopped: Cancelled for Ctrl-C.
  Outcome SignalOutcome() const;
  // The identification of a scan.
  ExitCode Identify(DeviceResult& result);
  // " FILE" of the command for this device, or nothing.
  std::string FileOf(const DeviceTarget& target) const;
  // A message of the runner's own about this device: shown and kept for --json.
  void Report(DeviceResult& result, const std::string& text);
  void Finish(DeviceResult& result);
  bool StopAfter(const DeviceResult& result) const;
  // A device's summary line: on standard output, or on standard error when standard
  // output carries the data of a read.
  void Summary(const std::string& line);
  void PrintReport();

  const CliOptions& options_;
  Console& console_;
  std::string modelDirectory_;
  ProgramState state_;
  const CliTimings timings_;
  Transceiver transceiver_;
  CliShell shell_;
  DeviceOperations operations_;
  OperationLog log_;
  Sequence sequence_;
  OperationRunner runner_;
  std::string sourceSha256_;  // of the source file's bytes, as read
  // How the devices ended when the run failed before them (a source file, the port).
  std::optional<Outcome> unreached_;
  InterruptWatcher watcher_;
  CliConfig config_;
  std::vector<DeviceTarget> targets_;
  SourceImage source_;
  RunReport report_;
};
