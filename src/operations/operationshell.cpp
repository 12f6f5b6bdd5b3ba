/*
 * Forwards calls to the front end while recording an operation's messages and working time.
 * BeginRecord clears the record, DisableCommands starts the clock, Waiting adds up the pauses, and
 * OperationEnded fixes the result in worked_.
 */
#include "operations/operationshell.h"

void OperationShell::BeginRecord() {
  firstError_.clear();
  lastStatus_.clear();
  timing_ = false;
  waited_ = {};
  worked_ = {};
}

std::string OperationShell::FailureText() const {
  return firstError_.empty() ? lastStatus_ : firstError_;
}

double OperationShell::DeviceSeconds() const {
  // While the clock runs the time is computed up to now; afterwards the stored value is used.
  const Clock::duration worked = timing_ ? Clock::now() - started_ - waited_ : worked_;
  return std::chrono::duration<double>(worked).count();
}

void OperationShell::ShowError(const std::string& text) {
  if (firstError_.empty()) firstError_ = text;
  Waiting([&] {
    // Waiting stores the call's result, so this void call needs a value to return.
    front_.ShowError(text);
    return true;
  });
}

bool OperationShell::AskYesNo(const std::string& text) {
  return Waiting([&] { return front_.AskYesNo(text); });
}

bool OperationShell::AskYesNoDefaultNo(const std::string& text) {
  return Waiting([&] { return front_.AskYesNoDefaultNo(text); });
}

void OperationShell::DisableCommands() {
  // A repeated call does not restart the clock. Waits before the first one are dropped here, since
  // they lie before started_.
  if (!timing_) {
    timing_ = true;
    started_ = Clock::now();
    waited_ = {};
  }
  front_.DisableCommands();
}

void OperationShell::SetStatusText(const std::string& text) {
  // Clearing the status line keeps the last real text for FailureText.
  if (!text.empty()) lastStatus_ = text;
  front_.SetStatusText(text);
}

bool OperationShell::SaveReadData() {
  return Waiting([&] { return front_.SaveReadData(); });
}

void OperationShell::OperationEnded(Outcome outcome) {
  if (timing_) {
    // Fixed before the front end and the listener are told, so both can read the final time.
    worked_ = Clock::now() - started_ - waited_;
    timing_ = false;
  }
  front_.OperationEnded(outcome);
  if (endListener_) endListener_(outcome);
}
