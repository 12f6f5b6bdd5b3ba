/*
 * Turns the event-driven sequence into one blocking call: Run starts it, then spins a local event
 * loop until the Finished hook has stored the result and quits the loop. A single-shot timer,
 * restarted by shell activity, bounds the silence; when it expires, both the shell and the
 * sequence are forced to end.
 */
#include "cli/operationrunner.h"

namespace {
// Between two signs of life an operation waits for at most two exchanges.
constexpr int GuardIntervals = 3;
constexpr std::chrono::milliseconds GuardMargin{5000};
}  // namespace

OperationRunner::OperationRunner(CliShell& shell, DeviceOperations& operations, Sequence& sequence,
                                 Console& console, std::chrono::milliseconds watchDog)
    : shell_(shell), operations_(operations), sequence_(sequence), console_(console) {
  guard_.setSingleShot(true);
  QObject::connect(&guard_, &QTimer::timeout, [this] { GuardExpired(); });
  shell_.SetActivityListener([this] {
    // Activity outside a running step must not arm the guard, so it is only ever restarted here.
    if (guard_.isActive()) guard_.start();
  });
  // A watchdog of 2000 ms gives 3 * 2000 + 5000 = 11000 ms.
  guard_.setInterval(watchDog * GuardIntervals + GuardMargin);
}

SequenceResult OperationRunner::Run(SequencePlan plan, Sequence::Hooks hooks) {
  SequenceResult result;
  const std::function<void(Step)> starting = hooks.StepStarting;
  hooks.StepStarting = [this, starting](Step step) {
    shell_.BeginOperation();
    guard_.start();
    if (starting) starting(step);
  };
  hooks.Finished = [this, &result](const SequenceResult& done) {
    result = done;
    loop_.quit();
  };
  sequence_.Start(std::move(plan), std::move(hooks));
  // Repeats an interrupt that came before Run, so that it reaches the sequence just started.
  if (interrupted_) Interrupt(reason_);
  // The sequence may already have finished inside Start. Its quit() then came before exec() and
  // has no effect, so entering the loop would never return.
  if (sequence_.Running()) loop_.exec();
  guard_.stop();
  return result;
}

void OperationRunner::Interrupt(Outcome reason) {
  interrupted_ = true;
  reason_ = reason;
  sequence_.Stop(reason);
  if (shell_.OperationRunning()) operations_.CancelButtonClick();
}

void OperationRunner::GuardExpired() {
  console_.Error("The operation gave no sign of life for " +
                 std::to_string(guard_.interval() / 1000) + " s; it is cancelled.");
  operations_.CancelButtonClick();
  shell_.ForceEnd(Outcome::TimedOut);
  sequence_.ForceEnd(Outcome::TimedOut);
}
