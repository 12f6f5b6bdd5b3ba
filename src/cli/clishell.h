#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/progressdisplay.h"
#include "image/sourceformat.h"
#include "link/transceiver.h"
#include "operations/programstate.h"
#include "operations/shell.h"

// The command line's side of the operations: their texts go to standard error, their
// questions are answered from --yes or on the terminal, the data of a read are saved
// to the FILE of the command, and the end of each operation is recorded so that the
// runner can stop waiting.
class CliShell : public Shell {
 public:
  // progressLineInterval: without a terminal, the time after which a progress line is due.
  CliShell(Console& console, ProgramState& state, Transceiver& transceiver, bool assumeYes,
           std::chrono::milliseconds progressLineInterval);

  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetLamp(std::uint8_t index) override;
  void DisableCommands() override {}
  void RestoreControls() override;
  void SetStatusText(const std::string& text) override;
  // -v only: each page asked for again, each repeated request.
  void ShowDetail(const std::string& text) override;
  void SetProgressMaximum(int maximum) override;
  void SetProgress(int position) override;
  void ShowDeviceText(const std::string& text) override;
  void SetSaveDialog(const std::string& filter, const std::string& defaultExtension) override;
  bool SaveReadData() override;
  std::string SavedPath() const override { return saved_ ? saveTarget_ : std::string(); }
  std::string SavedSha256() const override { return savedSha256_; }
  // The window beeps at a successful end; here the progress shows 100 %.
  void Beep() override;
  void OperationEnded(Outcome outcome) override;

  // The Transceiver's port errors: "Port <name> error.", then the system's reason.
  void ShowPortError(const std::string& text);

  // Forgets what the previous device left: messages, status, port error, lamp.
  void BeginDevice();
  // An operation starts: progress from zero, no outcome yet.
  void BeginOperation();
  // Where SaveReadData writes the data of a read, and in which format.
  void SetSaveTarget(const std::string& path, SourceFormat format = SourceFormat::IntelHex) {
    saveTarget_ = path;
    saveFormat_ = format;
  }
  // Called on every sign of life of a running operation (the runner's guard).
  void SetActivityListener(std::function<void()> listener) { activity_ = std::move(listener); }

  bool OperationRunning() const { return running_; }
  Outcome LastOutcome() const { return outcome_; }
  // Ends a running operation that never reported its end (the runner's guard).
  void ForceEnd(Outcome outcome);

  const std::vector<std::string>& Errors() const { return errors_; }
  // The system's reason and remedy shown after the last port error.
  const std::vector<std::string>& PortReason() const { return portReason_; }
  const std::string& LastStatus() const { return status_; }
  const std::string& DeviceText() const { return deviceText_; }
  bool PortFailed() const { return portFailed_; }
  bool Saved() const { return saved_; }

 private:
  void Activity();
  void End(Outcome outcome);
  bool WriteToStandardOutput(const std::string& bytes);

  Console& console_;
  ProgressDisplay progress_;
  ProgramState& state_;
  Transceiver& transceiver_;
  bool assumeYes_;
  std::string saveTarget_;
  SourceFormat saveFormat_ = SourceFormat::IntelHex;
  std::string savedSha256_;  // of a save in another format than Intel HEX
  std::function<void()> activity_;
  bool running_ = false;
  bool saved_ = false;
  bool portFailed_ = false;
  Outcome outcome_ = Outcome::Complete;
  std::vector<std::string> errors_;
  std::vector<std::string> portReason_;
  std::string status_;
  std::string deviceText_;
};
