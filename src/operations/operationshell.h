#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "operations/shell.h"

// The shell the operations and their handlers report to: it passes every call on to the
// shell of the front end (window, command line, test) and keeps what the record of an
// operation needs of it: the first message that explains a failure, and the time the
// device was at work. That time runs from DisableCommands (which every operation calls
// once its questions have been answered) to its end, without the time a message box, a
// question or the save step kept the front end waiting.
class OperationShell : public Shell {
 public:
  explicit OperationShell(Shell& front) : front_(front) {}

  // A new operation (or identification) starts: no message, no time yet.
  void BeginRecord();
  // The first error box of the operation, or else its last status text; empty if none.
  std::string FailureText() const;
  // The seconds the device was at work in the last operation; 0 when it never started.
  double DeviceSeconds() const;
  // Called with each operation's outcome, after the front end has been told.
  void SetEndListener(std::function<void(Outcome)> listener) { endListener_ = std::move(listener); }

  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  bool AskYesNoDefaultNo(const std::string& text) override;
  void SetLamp(std::uint8_t index) override { front_.SetLamp(index); }
  void DisableCommands() override;
  void RestoreControls() override { front_.RestoreControls(); }
  void SetStatusText(const std::string& text) override;
  void ShowDetail(const std::string& text) override { front_.ShowDetail(text); }
  void SetProgressMaximum(int maximum) override { front_.SetProgressMaximum(maximum); }
  void SetProgress(int position) override { front_.SetProgress(position); }
  void ShowDeviceText(const std::string& text) override { front_.ShowDeviceText(text); }
  void SetSaveDialog(const std::string& filter, const std::string& defaultExtension) override {
    front_.SetSaveDialog(filter, defaultExtension);
  }
  bool SaveReadData() override;
  std::string SavedPath() const override { return front_.SavedPath(); }
  std::string SavedSha256() const override { return front_.SavedSha256(); }
  void Beep() override { front_.Beep(); }
  void OperationEnded(Outcome outcome) override;

 private:
  using Clock = std::chrono::steady_clock;
  // Runs a call that waits for the user, keeping its time out of the device's.
  template <typename Call>
  auto Waiting(Call call) {
    const Clock::time_point start = Clock::now();
    auto result = call();
    waited_ += Clock::now() - start;
    return result;
  }

  Shell& front_;
  std::function<void(Outcome)> endListener_;
  std::string firstError_;
  std::string lastStatus_;
  bool timing_ = false;
  Clock::time_point started_{};
  Clock::duration waited_{};
  Clock::duration worked_{};
};
