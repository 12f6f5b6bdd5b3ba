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

// One run of tarvelin-cli: the configuration, the source files and the port, then the
// operations for each device in turn (the command's one, or those of -U in the order
// given, on one identification), a summary line per device and operation (or the --json
// document) on standard output, and the exit code of the worst outcome.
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
  // The reads' FILEs: one per device, none shared, none a source of the same run.
  ExitCode CheckReadFiles();
  ExitCode CheckSaveTargets();
  ExitCode ReadSources();
  ExitCode ReadSource(std::size_t index);
  ExitCode CheckConfirmation();
  ExitCode OpenPort();
  ExitCode StopWith(ExitCode code, const std::string& message);
  // StopWith(ExitCode::Usage, message), then the hint where help is.
  ExitCode StopWithUsage(const std::string& message);

  void ProcessDevices();
  void Scan();
  // Runs the operations on one device, each to its end, until one fails; the worst code.
  ExitCode ProcessDevice(const DeviceTarget& target);
  // One operation; the first one identifies the device.
  DeviceResult RunOperation(const DeviceTarget& target, std::size_t index);
  // The entries of the operations of a dry run, from its one identification.
  void DryRunEntries(const DeviceResult& identified);
  // The log lines and the message of the operations a failure left unrun.
  void SkipOperations(const DeviceTarget& target, std::size_t from, DeviceResult* failed);
  // One device's result: in the report, and its summary line unless --json or -qq.
  void Add(const DeviceResult& result);
  // What one operation does with one device; the first one identifies it.
  SequencePlan PlanFor(const DeviceTarget& target, std::size_t index) const;
  // The outcome of a step the signal that came stopped: Cancelled for Ctrl-C.
  Outcome SignalOutcome() const;
  // The identification of a scan.
  ExitCode Identify(DeviceResult& result);
  // " FILE" of the operation for this device, or nothing.
  std::string FileOf(const MemoryOperation& operation, const DeviceTarget& target) const;
  // A message of the runner's own about this device: shown and kept for --json.
  void Report(DeviceResult& result, const std::string& text);
  void Finish(DeviceResult& result);
  bool StopAfter(ExitCode code) const;
  // True when a read of the run writes its data to standard output.
  bool ReadsToStandardOutput() const;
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
  // How the devices ended when the run failed before them (a source file, the port), and
  // the operation that failed: the others are skipped.
  std::optional<Outcome> unreached_;
  std::size_t unreachedOperation_ = 0;
  InterruptWatcher watcher_;
  CliConfig config_;
  std::vector<DeviceTarget> targets_;
  // By operation: the source file of a write or a verify, read before the port opens.
  std::vector<std::optional<SequenceSource>> sources_;
  RunReport report_;
};
