#include "cli/progressdisplay.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr int BarWidth = 30;
constexpr int LineStepPercent = 5;

// A status text with its numbers taken out: "Request page#3" and "Request page#4" are of
// one kind.
std::string Kind(const std::string& text) {
  std::string kind;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit) {
      kind += c;
    } else if (kind.empty() || kind.back() != '#') {
      kind += '#';
    }
  }
  return kind;
}

}  // namespace

ProgressDisplay::ProgressDisplay(Console& console, std::chrono::milliseconds lineInterval,
                                 Clock clock)
    : console_(console), clock_(std::move(clock)), lineInterval_(lineInterval) {}

void ProgressDisplay::Start() {
  running_ = true;
  maximum_ = 0;
  position_ = 0;
  status_.clear();
  statusShown_ = true;
  start_ = clock_();
  linePosition_ = 0;
  linePercent_ = -LineStepPercent;  // the first step gets its line
  lineTime_ = start_;
}

void ProgressDisplay::SetMaximum(int maximum) { maximum_ = maximum; }

void ProgressDisplay::SetPosition(int position) {
  if (!running_ || position == position_) return;
  position_ = position;
  if (console_.IsTerminal()) {
    console_.Live(BarText());
  } else if (position_ > 0 && StepLineDue()) {
    StepLine();
  }
}

bool ProgressDisplay::StepLineDue() const {
  return position_ >= maximum_ || Percent() >= linePercent_ + LineStepPercent ||
         clock_() - lineTime_ >= lineInterval_;
}

void ProgressDisplay::StepLine(bool withStatus) {
  console_.Info(StepText(withStatus));
  if (withStatus) statusShown_ = true;
  linePosition_ = position_;
  linePercent_ = Percent();
  lineTime_ = clock_();
}

void ProgressDisplay::SetStatus(const std::string& text) {
  if (!running_) {
    if (!text.empty()) console_.Info(text);
    return;
  }
  // On a terminal the bar shows one status after the other; without one, a status
  // that no step line carried gets a line of its own, unless one of its kind replaces it.
  if (!console_.IsTerminal() && Kind(text) != Kind(status_)) FlushStatus();
  status_ = text;
  statusShown_ = text.empty();
  if (console_.IsTerminal()) console_.Live(BarText());
}

void ProgressDisplay::Complete() {
  if (!running_ || maximum_ <= 0 || position_ >= maximum_) return;
  position_ = maximum_;
  if (console_.IsTerminal()) {
    console_.Live(BarText());
  } else {
    StepLine(false);
  }
}

void ProgressDisplay::BeforeMessage() { FlushStatus(); }

void ProgressDisplay::Finish() {
  if (!running_) return;
  console_.EndLive();
  // Where the operation stopped, when the last step had no line yet.
  if (!console_.IsTerminal() && position_ > 0 && position_ != linePosition_) StepLine();
  FlushStatus();
  running_ = false;
}

void ProgressDisplay::FlushStatus() {
  if (statusShown_) return;
  statusShown_ = true;
  console_.EndLive();
  console_.Info(status_);
}

std::string ProgressDisplay::StepText(bool withStatus) const {
  char line[64];
  std::snprintf(line, sizeof line, "%3d%% %d/%d %s", Percent(), position_, maximum_,
                Elapsed().c_str());
  std::string text = line;
  if (withStatus && !status_.empty()) text += " " + status_;
  return text;
}

std::string ProgressDisplay::BarText() const {
  const int filled = maximum_ > 0 ? std::min(BarWidth, position_ * BarWidth / maximum_) : 0;
  // Appended piece by piece: GCC 12 at -O2 reports a false -Wrestrict on
  // "literal" + std::string (its bug 105329).
  std::string text = "[";
  text.append(static_cast<std::size_t>(filled), '#');
  text.append(static_cast<std::size_t>(BarWidth - filled), '.');
  text += ']';
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, " %3d%% %s", Percent(), Elapsed().c_str());
  text += numbers;
  if (!status_.empty()) text += " " + status_;
  return text;
}

std::string ProgressDisplay::Elapsed() const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_() - start_).count();
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

int ProgressDisplay::Percent() const {
  if (maximum_ <= 0) return 0;
  return std::clamp(position_ * 100 / maximum_, 0, 100);
}
