/*
 * Turns the operations' calls into console output and into results that can be read back
 * afterwards. BeginDevice clears the messages, the port failure and the saved flag. BeginOperation
 * sets running_, and the first End clears it and fixes the outcome. While running_ is set, error
 * texts, status texts, lamp changes and progress steps reach the listener through Activity.
 * SaveReadData relies on the target and format given earlier to SetSaveTarget.
 */
#include "cli/clishell.h"

#include "cli/sourceinput.h"
#include "image/filebytes.h"
#include "image/savedimage.h"
#include "operations/operationlog.h"
#include "operations/porterrorreason.h"
#include "operations/savesourcelines.h"

namespace {
constexpr const char* NoTerminal =
    "No terminal to ask on, so the answer is No; pass --yes to answer Yes.";
}

CliShell::CliShell(Console& console, ProgramState& state, Transceiver& transceiver, bool assumeYes,
                   std::chrono::milliseconds progressLineInterval)
    : console_(console),
      progress_(console, progressLineInterval),
      state_(state),
      transceiver_(transceiver),
      assumeYes_(assumeYes) {}

void CliShell::ShowError(const std::string& text) {
  Activity();
  errors_.push_back(text);
  progress_.BeforeMessage();
  console_.Error(text);
}

bool CliShell::AskYesNo(const std::string& text) {
  progress_.BeforeMessage();
  if (assumeYes_) {
    console_.Info(text + " [yes: --yes]");
    return true;
  }
  // An empty optional means that nobody could be asked, which is not the same as an answered No:
  // only the former adds to errors_.
  if (const auto answer = console_.AskOnTerminal(text)) {
    // A slow answer is no sign of a stuck operation.
    Activity();
    return *answer;
  }
  console_.Error(text);
  console_.Error(NoTerminal);
  errors_.push_back(NoTerminal);
  return false;
}

void CliShell::SetLamp(std::uint8_t) { Activity(); }

void CliShell::RestoreControls() { progress_.Finish(); }

void CliShell::SetStatusText(const std::string& text) {
  Activity();
  status_ = text;
  progress_.SetStatus(text);
}

void CliShell::ShowDetail(const std::string& text) {
  Activity();
  console_.Detail(text);
}

void CliShell::SetProgressMaximum(int maximum) { progress_.SetMaximum(maximum); }

void CliShell::SetProgress(int position) {
  Activity();
  progress_.SetPosition(position);
}

void CliShell::ShowDeviceText(const std::string& text) { deviceText_ = text; }

void CliShell::SetSaveDialog(const std::string&, const std::string&) {}

bool CliShell::SaveReadData() {
  // Cleared first, so that an Intel HEX save does not report the hash of an earlier save in
  // another format.
  savedSha256_.clear();
  if (saveFormat_ == SourceFormat::IntelHex) {
    // The operations' own text of the data, as the window saves it.
    saved_ = IsStandardStream(saveTarget_)
                 ? WriteToStandardOutput(TextFileBytes(state_.SourceLines))
                 : SaveSourceLines(state_, *this, saveTarget_);
    return saved_;
  }
  const std::string bytes = SavedImageBytes(state_.ImageBuffer, saveFormat_);
  savedSha256_ = Sha256Of(bytes);
  saved_ = IsStandardStream(saveTarget_) ? WriteToStandardOutput(bytes)
                                         : SaveReadBytes(*this, saveTarget_, bytes);
  return saved_;
}

// The same bytes a saved file gets, so that "read-flash -" and "read-flash FILE" agree.
bool CliShell::WriteToStandardOutput(const std::string& bytes) {
  console_.Out(bytes);
  if (console_.OutError() == 0) return true;
  // ShowError also records the text in errors_, so a failed write to standard output reaches the
  // device's result like any other message.
  ShowError("Saving the file " + saveTarget_ + " caused an error");
  return false;
}

void CliShell::Beep() { progress_.Complete(); }

void CliShell::OperationEnded(Outcome outcome) { End(outcome); }

void CliShell::ForceEnd(Outcome outcome) { End(outcome); }

void CliShell::End(Outcome outcome) {
  // The first end wins: after ForceEnd(Cancelled), a late OperationEnded(Complete) changes
  // nothing.
  if (!running_) return;
  progress_.Finish();
  running_ = false;
  outcome_ = outcome;
}

void CliShell::ShowPortError(const std::string& text) {
  portFailed_ = true;
  // Only the port text joins errors_; the reason lines are kept apart in portReason_, so the two
  // can be reported separately.
  errors_.push_back(text);
  progress_.BeforeMessage();
  console_.Error(text);
  const PortFailure failure = transceiver_.LastPortFailure();
  portReason_ = PortErrorReason(failure.Name, failure.Errno, failure.Reason);
  for (const std::string& line : portReason_) console_.Error(line);
}

void CliShell::BeginDevice() {
  errors_.clear();
  status_.clear();
  deviceText_.clear();
  portFailed_ = false;
  portReason_.clear();
  saved_ = false;
}

void CliShell::BeginOperation() {
  running_ = true;
  outcome_ = Outcome::Complete;
  progress_.Start();
}

void CliShell::Activity() {
  // Texts shown outside an operation do not count as activity, and calling an empty std::function
  // would throw.
  if (running_ && activity_) activity_();
}
