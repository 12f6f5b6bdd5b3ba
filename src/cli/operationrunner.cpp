#include "cli/operationrunner.h"

#include "operations/exchange.h"

namespace {
// Between two signs of life an operation waits for at most two exchanges.
constexpr int GuardIntervals = 3;
constexpr std::chrono::milliseconds GuardMargin{5000};
}  // namespace

OperationRunner::OperationRunner(CliShell& shell, DeviceOperations& operations, Console& console)
    : shell_(shell), operations_(operations), console_(console) {
  guard_.setSingleShot(true);
  QObject::connect(&guard_, &QTimer::timeout, [this] { GuardExpired(); });
  shell_.SetActivityListener([this] {
    if (guard_.isActive()) guard_.start();
  });
  shell_.SetEndListener([this] { loop_.quit(); });
  SetWatchDogInterval(Exchange::WatchDogInterval);
}

void OperationRunner::SetWatchDogInterval(std::chrono::milliseconds interval) {
  operations_.SetWatchDogInterval(interval);
  guard_.setInterval(interval * GuardIntervals + GuardMargin);
}

Outcome OperationRunner::Run(Starter starter) {
  guardExpired_ = false;
  shell_.BeginOperation();
  guard_.start();
  (operations_.*starter)();
  if (interrupted_) Interrupt();
  if (shell_.OperationRunning()) loop_.exec();
  guard_.stop();
  return guardExpired_ ? Outcome::TimedOut : shell_.LastOutcome();
}

void OperationRunner::Interrupt() {
  interrupted_ = true;
  if (shell_.OperationRunning()) operations_.CancelButtonClick();
}

void OperationRunner::GuardExpired() {
  guardExpired_ = true;
  console_.Error("The operation gave no sign of life for " +
                 std::to_string(guard_.interval() / 1000) + " s; it is cancelled.");
  operations_.CancelButtonClick();
  shell_.ForceEnd(Outcome::TimedOut);
}
