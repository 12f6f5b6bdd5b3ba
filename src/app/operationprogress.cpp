/*
 * Keeps the facts of one operation and words them for the window: names, questions, bar text and
 * closing messages. Start() sets the work and clears the counters, the setters then feed in pages,
 * maximum and position, and the text methods compute their answer from these at each call. Elapsed
 * time is not stored; the caller passes it in. Work() and PageText() supply the shared phrases, so
 * that the question, the progress line and the completion text agree.
 */
#include "app/operationprogress.h"

#include <algorithm>

namespace {

// Before a twentieth of the work (or a second) is done, an estimate mostly measures
// the start-up of the operation.
constexpr int EstimateAfterPercent = 5;
constexpr std::chrono::milliseconds EstimateAfterTime{1000};

// Below a minute plain seconds, from there minutes and two-digit seconds: 59 gives "59 s left", 65
// gives "1:05 left".
QString TimeText(std::chrono::seconds left) {
  const auto seconds = left.count();
  if (seconds < 60) return QStringLiteral("%1 s left").arg(seconds);
  return QStringLiteral("%1:%2 left").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Clears the counters too, so SetPages and SetMaximum must follow this call; set earlier, their
// values would be lost.
void OperationProgress::Start(Memory memory, Action action, const QString& target,
                              const QString& file) {
  memory_ = memory;
  action_ = action;
  target_ = target;
  file_ = file;
  pages_ = 0;
  maximum_ = 0;
  position_ = 0;
}

QString OperationProgress::Name() const {
  // Verify leaves the switch and uses the return after it, so every path yields a text. The other
  // switches over the action work the same way.
  const QString memory =
      memory_ == Memory::Flash ? QStringLiteral("Flash") : QStringLiteral("EEPROM");
  switch (action_) {
    case Action::Write:
      return memory + QStringLiteral(" write");
    case Action::Read:
      return memory + QStringLiteral(" read");
    case Action::Verify:
      break;
  }
  return memory + QStringLiteral(" verify");
}

std::string OperationProgress::CommandName() const {
  const char* memory = memory_ == Memory::Flash ? "-flash" : "-eeprom";
  switch (action_) {
    case Action::Write:
      return std::string("write") + memory;
    case Action::Read:
      return std::string("read") + memory;
    case Action::Verify:
      break;
  }
  return std::string("verify") + memory;
}

QString OperationProgress::Question() const {
  const QString memory =
      memory_ == Memory::Flash ? QStringLiteral("flash") : QStringLiteral("EEPROM");
  switch (action_) {
    case Action::Write:
      return QStringLiteral("Write %1 to %2?").arg(file_, target_);
    case Action::Read:
      return QStringLiteral("Read the %1 of %2?").arg(memory, target_);
    case Action::Verify:
      break;
  }
  return QStringLiteral("Verify %1 against %2?").arg(file_, target_);
}

// One arg() call with all the texts replaces the markers in a single pass, so a file name that
// itself contains "%1" stays as it is.
QString OperationProgress::Work(const QString& name) const {
  switch (action_) {
    case Action::Write:
      return QStringLiteral("%1 of %2 to %3").arg(name, file_, target_);
    case Action::Read:
      return QStringLiteral("%1 from %2").arg(name, target_);
    case Action::Verify:
      break;
  }
  return QStringLiteral("%1 of %2 against %3").arg(name, file_, target_);
}

QString OperationProgress::PageText() const {
  // Page() counts from 1 and the page index from 0, hence the - 1: position 818 of 1024 reads
  // "page 817 (818 of 1024)".
  return QStringLiteral("page %1 (%2 of %3)").arg(Page() - 1).arg(Page()).arg(pages_);
}

QString OperationProgress::AbandonQuestion() const {
  const QString where =
      pages_ > 0 ? QStringLiteral(" is at %1.").arg(PageText()) : QStringLiteral(" is under way.");
  return Work(Name()) + where + QStringLiteral(" Abandon it?");
}

QString OperationProgress::BarText(std::chrono::milliseconds elapsed) const {
  // Page by page the bar itself shows the share done; the text says where it is.
  QString text = pages_ > 0 ? PageText() : QStringLiteral("%1%").arg(Percent());
  if (const auto left = TimeLeft(elapsed)) text += QStringLiteral(", ") + TimeText(*left);
  return text;
}

QString OperationProgress::ProgressLine(std::chrono::milliseconds elapsed) const {
  return Work(Name()) + QStringLiteral(": ") + BarText(elapsed);
}

QString OperationProgress::CompleteText() const {
  return Work(Name()) + QStringLiteral(" complete");
}

QString OperationProgress::WrittenAndVerifiedText() const {
  const QString memory =
      memory_ == Memory::Flash ? QStringLiteral("Flash") : QStringLiteral("EEPROM");
  return QStringLiteral("%1 write and verify of %2 to %3 complete").arg(memory, file_, target_);
}

std::optional<std::chrono::seconds> OperationProgress::TimeLeft(
    std::chrono::milliseconds elapsed) const {
  // Position 0 would divide by zero below, and at the maximum no work is left to estimate.
  if (maximum_ <= 0 || position_ <= 0 || position_ >= maximum_) return std::nullopt;
  // Both thresholds must be reached. Of 1024 positions, 51 is still 4 percent and 52 is the first
  // to count as 5.
  if (Percent() < EstimateAfterPercent || elapsed < EstimateAfterTime) return std::nullopt;
  // Assumes the rest goes at the average pace so far: 10 s for 250 of 1000 gives 10000 * 750 / 250
  // = 30000 ms, so 30 s. Multiplying first keeps the integer division from losing precision.
  const auto left = elapsed * (maximum_ - position_) / position_;
  // Rounded up: "0 s left" while work remains would read as done.
  return std::chrono::ceil<std::chrono::seconds>(left);
}

// Position 0 shows as the first page. The inner max keeps the upper bound at 1 or more when pages_
// is 0, since clamp requires low <= high.
int OperationProgress::Page() const { return std::clamp(position_, 1, std::max(pages_, 1)); }

int OperationProgress::Percent() const {
  if (maximum_ <= 0) return 0;
  // Widened before multiplying, because a position above 21474836 times 100 would overflow a
  // 32-bit int.
  return static_cast<int>(
      std::clamp(static_cast<long long>(position_) * 100 / maximum_, 0LL, 100LL));
}
