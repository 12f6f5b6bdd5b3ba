#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "cli/clishell.h"
#include "cli/console.h"
#include "operations/deviceoperations.h"
#include "operations/sequence.h"

// Runs the sequence of one node to its end: starts it, then runs the event loop (where
// the replies are processed) until it has finished. Every path of the operations
// reports its end; a guard that no sign of life for three watchdog intervals can
// outlast cancels the running operation anyway, so the command line never hangs.
class OperationRunner {
 public:
  // watchDog: the operations' watchdog interval, which the guard follows.
  OperationRunner(CliShell& shell, DeviceOperations& operations, Sequence& sequence,
                  Console& console, std::chrono::milliseconds watchDog);

  // Runs the plan; the hooks' Finished is the runner's own.
  SequenceResult Run(SequencePlan plan, Sequence::Hooks hooks);

  // Ctrl-C: no further step starts, and the waiting exchange of a running operation is
  // cancelled (now, or as soon as its starter has sent the first command).
  void Interrupt(Outcome reason = Outcome::Cancelled);

 private:
  void GuardExpired();

  CliShell& shell_;
  DeviceOperations& operations_;
  Sequence& sequence_;
  Console& console_;
  QEventLoop loop_;
  QTimer guard_;
  bool interrupted_ = false;
  Outcome reason_ = Outcome::Cancelled;
};
