#include "app/batchrun.h"

#include <QElapsedTimer>

#include "app/qtext.h"

BatchRun::BatchRun(Steps steps, std::vector<Node> nodes, bool flash, bool eeprom, bool verify)
    : steps_(std::move(steps)),
      nodes_(std::move(nodes)),
      flash_(flash),
      eeprom_(eeprom),
      verify_(verify) {}

void BatchRun::Run(const std::function<void(const Row&)>& rowDone) {
  for (const Node& node : nodes_) {
    if (stopped_) break;
    rows_.push_back(RunNode(node));
    rowDone(rows_.back());
  }
}

BatchRun::Row BatchRun::RunNode(const Node& node) {
  QElapsedTimer clock;
  clock.start();
  Row row;
  row.Target = node;
  message_.clear();
  const std::optional<QString> model = steps_.Identify(node);
  if (!model) {
    row.Result =
        message_.empty() ? QStringLiteral("Device not found") : QStringLiteral("Not identified");
  } else {
    row.Model = *model;
    Outcome outcome = Outcome::Complete;
    for (const bool flash : {true, false}) {
      if (!(flash ? flash_ : eeprom_)) continue;
      outcome = steps_.Operate(flash, false);
      if (outcome == Outcome::Complete && verify_) outcome = steps_.Operate(flash, true);
      if (outcome != Outcome::Complete) break;
    }
    row.Succeeded = outcome == Outcome::Complete;
    row.Result = OutcomeText(outcome);
  }
  row.Message = ToQt(message_);
  row.Seconds = static_cast<double>(clock.elapsed()) / 1000;
  return row;
}

void BatchRun::Note(const std::string& text) {
  if (message_.empty()) message_ = text;
}

std::optional<bool> BatchRun::RememberedAnswer(const std::string& question) const {
  const auto answer = answers_.find(question);
  if (answer == answers_.end()) return std::nullopt;
  return answer->second;
}

void BatchRun::RememberAnswer(const std::string& question, bool answer) {
  answers_[question] = answer;
}

QString BatchRun::Summary() const {
  int complete = 0;
  for (const Row& row : rows_) complete += row.Succeeded ? 1 : 0;
  const int failed = static_cast<int>(rows_.size()) - complete;
  QString text = QStringLiteral("%1 of %2 nodes complete").arg(complete).arg(nodes_.size());
  if (failed > 0) text += QStringLiteral("; %1 failed").arg(failed);
  if (rows_.size() < nodes_.size()) text += QStringLiteral("; stopped before the rest");
  return text;
}

QString OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Complete:
      return QStringLiteral("Complete");
    case Outcome::Declined:
      return QStringLiteral("Declined");
    case Outcome::SourceFormatError:
      return QStringLiteral("Source file format error");
    case Outcome::SourceTooBig:
      return QStringLiteral("Source too big");
    case Outcome::Refused:
      return QStringLiteral("Refused");
    case Outcome::DeviceNotFound:
      return QStringLiteral("Device lost");
    case Outcome::PortError:
      return QStringLiteral("Port error");
    case Outcome::ProtocolError:
      return QStringLiteral("Protocol error");
    case Outcome::Unsupported:
      return QStringLiteral("Unsupported");
    case Outcome::OutOfRange:
      return QStringLiteral("Out of range");
    case Outcome::WriteError:
      return QStringLiteral("Write error");
    case Outcome::ChecksumError:
      return QStringLiteral("Checksum error");
    case Outcome::DataDiffer:
      return QStringLiteral("Data differ");
    case Outcome::TimedOut:
      return QStringLiteral("Time overflow");
    case Outcome::Cancelled:
      return QStringLiteral("Cancelled");
    case Outcome::SaveFailed:
      return QStringLiteral("Save failed");
  }
  return QStringLiteral("Unknown");
}
