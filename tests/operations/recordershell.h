#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/transceiver.h"
#include "operations/programstate.h"
#include "operations/shell.h"

// The text of an outcome, for readable test failures.
const char* OutcomeLabel(Outcome outcome);

// A shell that records every call in order and answers questions from a script. Its
// RestoreControls does what the window's does: the buttons from the flags, progress 0
// (the operations themselves send the transceiver back to its default receiver). SaveReadData keeps
// the lines it was offered and answers with SaveSucceeds.
class RecorderShell : public Shell {
 public:
  struct Event {
    std::string Kind;  // the call: "ShowError", "SetStatusText", ...
    std::string Text;  // its argument as text ("" for none)
  };
  struct Buttons {
    bool ReadFlash = false, WriteFlash = false, VerifyFlash = false;
    bool ReadEEP = false, WriteEEP = false, VerifyEEP = false;
    bool OpenFile = true;
    bool AnyOperation() const {
      return ReadFlash || WriteFlash || VerifyFlash || ReadEEP || WriteEEP || VerifyEEP;
    }
  };

  RecorderShell(ProgramState& state, Transceiver& transceiver)
      : state_(state), transceiver_(transceiver) {}

  // Answers of AskYesNo in order; Yes once they run out.
  std::deque<bool> Answers;
  // What SaveReadData answers: false as after a save that failed.
  bool SaveSucceeds = true;
  // Runs inside AskYesNo and AskYesNoDefaultNo, while the question would be open.
  std::function<void(const std::string& text)> WhileAsked;
  // Runs inside ShowError, while the box would be open.
  std::function<void(const std::string& text)> WhileErrorShown;

  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  bool AskYesNoDefaultNo(const std::string& text) override;
  void SetLamp(std::uint8_t index) override;
  void DisableCommands() override;
  void RestoreControls() override;
  void SetStatusText(const std::string& text) override;
  void ShowDetail(const std::string& text) override;
  void SetProgressMaximum(int maximum) override;
  void SetProgress(int position) override;
  void ShowDeviceText(const std::string& text) override;
  void SetSaveDialog(const std::string& filter, const std::string& defaultExtension) override;
  bool SaveReadData() override;
  void Beep() override;
  void OperationEnded(Outcome outcome) override;

  const std::vector<Event>& Events() const { return events_; }
  // The texts of the events of one kind, in order.
  std::vector<std::string> Of(const std::string& kind) const;
  // The kinds of all events, in order ("SetStatusText: Time overflow" style with text).
  std::vector<std::string> Trace() const;
  // Forgets what was recorded so far (the state of the controls stays).
  void ClearEvents() {
    events_.clear();
    endedCount_ = 0;
    outcome_.reset();
  }

  int EndedCount() const { return endedCount_; }
  std::optional<Outcome> Ended() const { return outcome_; }
  const std::string& Status() const { return status_; }
  int Progress() const { return progress_; }
  int ProgressMaximum() const { return progressMaximum_; }
  const Buttons& Controls() const { return buttons_; }
  std::optional<int> Lamp() const { return lamp_; }
  // The HEX text that the save step received.
  const TextLines& SavedLines() const { return savedLines_; }

 private:
  void Record(const std::string& kind, const std::string& text = "");
  // Records the question and gives the next of Answers.
  bool Answer(const std::string& kind, const std::string& text);

  ProgramState& state_;
  [[maybe_unused]] Transceiver& transceiver_;
  std::vector<Event> events_;
  std::optional<Outcome> outcome_;
  int endedCount_ = 0;
  std::string status_;
  int progress_ = 0;
  int progressMaximum_ = 0;
  Buttons buttons_;
  std::optional<int> lamp_;
  TextLines savedLines_;
};
