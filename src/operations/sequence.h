#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/sourceimage.h"
#include "operations/operationresult.h"
#include "operations/outcome.h"
#include "operations/plc.h"

class DeviceOperations;
class OperationLog;
class Transceiver;
struct LogEntry;
struct ProgramState;

// One operation of a sequence, named as the command line names it.
enum class Step { WriteFlash, ReadFlash, VerifyFlash, WriteEeprom, ReadEeprom, VerifyEeprom };

// "write-flash", "verify-eeprom", ...
std::string StepName(Step step);
bool IsFlashStep(Step step);
bool IsReadStep(Step step);
bool IsWriteStep(Step step);
// The verification that reads back what a write wrote.
Step VerifyStepOf(Step write);

// The node a sequence works on: its bus address and its items.cfg name (empty if none).
struct SequenceNode {
  std::string Name;
  std::uint8_t Address = 0;
};

// The source file of the write and verify steps of one memory.
struct SequenceSource {
  SourceImage Image;   // the file as its reader decoded it, or the data just read
  std::string Name;    // the name the questions look at (SourceName); empty for read data
  std::string Path;    // the file as the log names it; empty for read data not saved
  std::string Sha256;  // of the file's bytes (of the data as a saved file holds them)
};

// What to do with one node: identify it (unless the front end did just that), check its
// model, then run the steps in order, each to its end. The first step that does not
// complete ends the sequence.
struct SequencePlan {
  SequenceNode Node;
  bool Identify = true;  // false: CurrentDevice is this node, identified already
  // The models the firmware suits (names or six-digit signatures); empty: any.
  std::vector<std::string> ExpectedModels;
  std::vector<Step> Steps;
  std::optional<SequenceSource> FlashSource;
  std::optional<SequenceSource> EepromSource;
  // Write a source whose ELF note names another part than the node's all the same.
  bool Force = false;
  // The sources that the run writes to this node beyond this plan's steps (in later plans,
  // or in the writes a dry run stands for), checked for their part with the plan's own,
  // so that a wrong one is refused before anything of the run is written.
  std::vector<SequenceSource> OtherWrites;
};

// How one step ended.
struct StepRecord {
  Step Which = Step::ReadFlash;
  Outcome Result = Outcome::Complete;
  double Seconds = 0;       // the device's time, without questions, boxes and dialogs
  std::string Error;        // the message that explains a failure; empty when it completed
  OperationResult Details;  // re-reads, repeated requests, a partial image (none if unstarted)
};

// How a sequence ended.
struct SequenceResult {
  bool Answered = false;    // the node gave its signature
  bool Identified = false;  // and its model file was loaded
  PLC Device;               // as identified
  std::vector<StepRecord> Steps;
  // Complete, or the first outcome that was not: of the identification, the model check
  // or a step.
  Outcome Result = Outcome::Complete;
  std::string Error;      // the message that explains Result; empty when it completed
  double Seconds = 0;     // the device's time in the identification and the steps
  std::string SavedPath;  // where a read step saved its data; empty if it did not
};

// The workflow every front end runs for a node: identify, check the model, write, verify,
// read, with one line of the operation log for each step (one for the identification
// when it fails, or when it is all there is). The window, its run over several nodes and
// tarvelin-cli differ only in how they show it.
//
// Everything runs on the user-interface thread; Start returns once the first operation
// has been started, and the rest follows from the replies. A step starts only after the
// previous one has ended in full (its end handled, as a click would find it).
class Sequence {
 public:
  struct Hooks {
    // Before a step starts: nothing to go on, or the outcome it ends with unstarted (a
    // question the front end asks first and the user declined; a signal that came).
    std::function<std::optional<Outcome>(Step)> BeforeStep;
    // The node has been identified (not called when the plan skips the identification).
    std::function<void(const SequenceResult&)> Identified;
    // A step starts (the front end notes what runs); its operation's starter follows.
    std::function<void(Step)> StepStarting;
    // A step has ended, its log line written.
    std::function<void(const StepRecord&)> StepEnded;
    // The sequence has ended; called once, after the last step's log line.
    std::function<void(const SequenceResult&)> Finished;
  };

  Sequence(ProgramState& state, Transceiver& transceiver, DeviceOperations& operations,
           OperationLog& log, std::string modelDirectory);
  ~Sequence();
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  // Runs the plan. Finished may come before Start returns (a node that does not answer).
  void Start(SequencePlan plan, Hooks hooks);
  bool Running() const { return running_; }
  // No further step starts; the running one ends as it will. A step cancelled from now on
  // ends with the reason (a signal's outcome) in place of Cancelled.
  void Stop(Outcome reason = Outcome::Cancelled) {
    stopped_ = true;
    stopReason_ = reason;
  }
  // Ends the running step with this outcome although its operation never said it ended.
  void ForceEnd(Outcome outcome);

  // The log line of a node the run meant to work on and never reached (a run stopped
  // earlier, a port or a source file that failed before the devices), named by the
  // plan's first step.
  void LogUnreached(const SequencePlan& plan, Outcome outcome, const std::string& error);

 private:
  void Identify();
  // Waits until the line has been quiet long enough for the device to take a new frame.
  void LetTheDeviceSettle();
  void StartStep(std::size_t index);
  void StepEnded(Outcome outcome);
  void Finish(Outcome outcome, const std::string& error);
  // Ends the sequence before any step, with a line for the plan's first operation.
  void EndUnstarted(Outcome outcome, const std::string& error, double seconds);
  void UseSource(Step step);
  // Why a write of the plan would put a file built for another part into the node (its
  // ELF note names the part); nothing when every source suits it or says nothing.
  std::optional<std::string> OtherPart() const;
  // The one place a log line is made: what the node, its model and the step's file were.
  LogEntry Entry(const SequencePlan& plan, const std::string& operation, std::optional<Step> step,
                 Outcome outcome, double seconds, const std::string& error,
                 const OperationResult* details = nullptr) const;
  std::string FirstOperation() const;

  ProgramState& state_;
  Transceiver& transceiver_;
  DeviceOperations& operations_;
  OperationLog& log_;
  std::string modelDirectory_;
  QObject lifetime_;  // the context of the deferred start of the next step
  SequencePlan plan_;
  Hooks hooks_;
  SequenceResult result_;
  std::size_t current_ = 0;
  bool running_ = false;
  bool stepRunning_ = false;
  bool stepRefused_ = false;  // the running step ended before its starter ran
  bool stopped_ = false;
  Outcome stopReason_ = Outcome::Cancelled;
};
