/*
 * Turns the calls an operation makes on its window into a list of events that tests compare as
 * text. The overrides pass through Record first and then update the little state that tests query,
 * such as status, progress and buttons. Questions are answered at once from a queue, so nothing
 * blocks. Of and Trace read the same list, one filtered by kind and one complete, which makes the
 * order of calls checkable.
 */
#include "recordershell.h"

const char* OutcomeLabel(Outcome outcome) {
  // There is no default label, so compilers that check switches over enums can warn when an
  // outcome is added without a text.
  switch (outcome) {
    case Outcome::Complete:
      return "Complete";
    case Outcome::Declined:
      return "Declined";
    case Outcome::SourceFormatError:
      return "SourceFormatError";
    case Outcome::SourceTooBig:
      return "SourceTooBig";
    case Outcome::Refused:
      return "Refused";
    case Outcome::DeviceNotFound:
      return "DeviceNotFound";
    case Outcome::PortError:
      return "PortError";
    case Outcome::ProtocolError:
      return "ProtocolError";
    case Outcome::Unsupported:
      return "Unsupported";
    case Outcome::OutOfRange:
      return "OutOfRange";
    case Outcome::WriteError:
      return "WriteError";
    case Outcome::ChecksumError:
      return "ChecksumError";
    case Outcome::DataDiffer:
      return "DataDiffer";
    case Outcome::TimedOut:
      return "TimedOut";
    case Outcome::Cancelled:
      return "Cancelled";
    case Outcome::SaveFailed:
      return "SaveFailed";
    case Outcome::SourceFileError:
      return "SourceFileError";
    case Outcome::NotIdentified:
      return "NotIdentified";
    case Outcome::WrongModel:
      return "WrongModel";
    case Outcome::Skipped:
      return "Skipped";
    case Outcome::Terminated:
      return "Terminated";
    case Outcome::HungUp:
      return "HungUp";
  }
  return "?";
}

void RecorderShell::Record(const std::string& kind, const std::string& text) {
  events_.push_back({kind, text});
}

void RecorderShell::ShowError(const std::string& text) {
  Record("ShowError", text);
  // Runs after the recording, so events the hook causes stand behind the box in the trace.
  if (WhileErrorShown) WhileErrorShown(text);
}

bool RecorderShell::AskYesNo(const std::string& text) { return Answer("AskYesNo", text); }

bool RecorderShell::AskYesNoDefaultNo(const std::string& text) {
  return Answer("AskYesNoDefaultNo", text);
}

bool RecorderShell::Answer(const std::string& kind, const std::string& text) {
  Record(kind, text);
  // The hook runs before the queue is looked at, so it can still supply the answer to the question
  // being asked.
  if (WhileAsked) WhileAsked(text);
  // An empty queue means Yes for both kinds of question, also for the one whose default is No.
  if (Answers.empty()) return true;
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void RecorderShell::SetLamp(std::uint8_t index) {
  Record("SetLamp", std::to_string(index));
  lamp_ = index;
}

void RecorderShell::DisableCommands() {
  Record("DisableCommands");
  // A fresh Buttons has the operations off but OpenFile on, so OpenFile needs its own line.
  buttons_ = Buttons{};
  buttons_.OpenFile = false;
}

void RecorderShell::RestoreControls() {
  Record("RestoreControls");
  const bool flash = state_.Connected && state_.FlashFileLoaded;
  const bool eeprom = state_.Connected && state_.EepromFileLoaded;
  // The values follow the order of the fields in Buttons. Connected with just a flash file loaded
  // gives the three flash buttons, ReadEEP and OpenFile on, and WriteEEP and VerifyEEP off.
  buttons_ = {state_.Connected, flash, flash, state_.Connected, eeprom, eeprom, true};
  // Set directly rather than through SetProgress, so no extra event shows up in the trace. The
  // maximum is kept.
  progress_ = 0;
}

void RecorderShell::SetStatusText(const std::string& text) {
  Record("SetStatusText", text);
  status_ = text;
}

void RecorderShell::ShowDetail(const std::string& text) { Record("ShowDetail", text); }

void RecorderShell::SetProgressMaximum(int maximum) {
  Record("SetProgressMaximum", std::to_string(maximum));
  progressMaximum_ = maximum;
}

void RecorderShell::SetProgress(int position) {
  Record("SetProgress", std::to_string(position));
  progress_ = position;
}

void RecorderShell::ShowDeviceText(const std::string& text) { Record("ShowDeviceText", text); }

void RecorderShell::SetSaveDialog(const std::string& filter, const std::string& defaultExtension) {
  // Both arguments share one text, joined by a space: "Flash data (.hex)|*.hex" and "hex" become
  // "Flash data (.hex)|*.hex hex".
  Record("SetSaveDialog", filter + " " + defaultExtension);
}

bool RecorderShell::SaveReadData() {
  Record("SaveReadData");
  // The lines are kept even when the save is set to fail, so a test can still see what was
  // offered.
  savedLines_ = state_.SourceLines;
  return SaveSucceeds;
}

void RecorderShell::Beep() { Record("Beep"); }

void RecorderShell::OperationEnded(Outcome outcome) {
  Record("OperationEnded", OutcomeLabel(outcome));
  outcome_ = outcome;
  // Counted apart from the outcome, because a second end would otherwise just overwrite the first
  // unnoticed.
  ++endedCount_;
}

std::vector<std::string> RecorderShell::Of(const std::string& kind) const {
  std::vector<std::string> texts;
  for (const auto& event : events_) {
    if (event.Kind == kind) texts.push_back(event.Text);
  }
  return texts;
}

std::vector<std::string> RecorderShell::Trace() const {
  std::vector<std::string> trace;
  for (const auto& event : events_)
    trace.push_back(event.Text.empty() ? event.Kind : event.Kind + ": " + event.Text);
  return trace;
}
