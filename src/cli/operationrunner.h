#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "cli/clishell.h"
#include "cli/console.h"
#include "operations/deviceoperations.h"

// Runs one operation to its end: calls its starter, then runs the event loop (where
// the replies are processed) until the operation reports how it ended. Every path of
// the operations reports its end; a guard that no sign of life for three watchdog
// intervals can outlast cancels the operation anyway, so the command line never hangs.
class OperationRunner {
 public:
  using Starter = void (DeviceOperations::*)();

  OperationRunner(CliShell& shell, DeviceOperations& operations, Console& console);

  // The watchdog interval of the operations; the guard follows it.
  void SetWatchDogInterval(std::chrono::milliseconds interval);

  Outcome Run(Starter starter);

  // Ctrl-C: cancels the waiting exchange of a running operation (now, or as soon as
  // its starter has sent the first command).
  void Interrupt();

 private:
  void GuardExpired();

  CliShell& shell_;
  DeviceOperations& operations_;
  Console& console_;
  QEventLoop loop_;
  QTimer guard_;
  bool interrupted_ = false;
  bool guardExpired_ = false;
};
