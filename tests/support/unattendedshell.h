#pragma once

#include <functional>
#include <optional>
#include <string>

#include "link/transceiver.h"
#include "operations/shell.h"

// A shell with nobody at it, for the fuzzer and the benchmarks: it answers Yes, saves
// nothing, returns the line to the default receiver when the controls come back, and
// keeps how the operation ended.
class UnattendedShell : public Shell {
 public:
  explicit UnattendedShell(Transceiver& transceiver) : transceiver_(transceiver) {}

  // Called once the operation has ended.
  std::function<void()> OnEnded;
  // Called with each error box's text; none by default.
  std::function<void(const std::string&)> OnError;
  std::optional<Outcome> Ended() const { return outcome_; }
  // Forgets the last ending, before the next operation.
  void ClearEnded() { outcome_.reset(); }
  const std::string& Status() const { return status_; }

  void ShowError(const std::string& text) override {
    if (OnError) OnError(text);
  }
  bool AskYesNo(const std::string&) override { return true; }
  void SetLamp(std::uint8_t) override {}
  void DisableCommands() override {}
  void RestoreControls() override { transceiver_.StopListening(); }
  void SetStatusText(const std::string& text) override { status_ = text; }
  void SetProgressMaximum(int) override {}
  void SetProgress(int) override {}
  void ShowDeviceText(const std::string&) override {}
  void SetSaveDialog(const std::string&, const std::string&) override {}
  bool SaveReadData() override { return true; }
  void Beep() override {}
  void OperationEnded(Outcome outcome) override {
    outcome_ = outcome;
    if (OnEnded) OnEnded();
  }

 private:
  Transceiver& transceiver_;
  std::optional<Outcome> outcome_;
  std::string status_;
};
