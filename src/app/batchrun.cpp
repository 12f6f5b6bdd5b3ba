/*
 * Runs the nodes in order through run_ and turns each SequenceResult into a Row. Text passed to
 * Note while a node runs ends up in that node's row, whereas remembered answers, keyed by the
 * exact question text, last for the whole run.
 */
#include "app/batchrun.h"

#include "app/qtext.h"

BatchRun::BatchRun(NodeRunner run, NodeSkipper skip, std::vector<Node> nodes)
    : run_(std::move(run)), skip_(std::move(skip)), nodes_(std::move(nodes)) {}

void BatchRun::Run(const std::function<void(const Row&)>& rowDone) {
  for (const Node& node : nodes_) {
    // The flag is read only between nodes; each node left over still goes to skip_, but gets no
    // row.
    if (stopped_) {
      skip_(node);
      continue;
    }
    rows_.push_back(RunNode(node));
    // This reference holds only until the next push_back, which may move the rows.
    rowDone(rows_.back());
  }
}

BatchRun::Row BatchRun::RunNode(const Node& node) {
  Row row;
  row.Target = node;
  // Without this, a node that reports nothing would inherit the previous node's message.
  message_.clear();
  const SequenceResult result = run_(node);
  if (result.Identified) row.Model = ToQt(result.Device.DeviceName);
  row.Succeeded = result.Result == Outcome::Complete;
  row.Result = ToQt(OutcomeText(result.Result));
  row.Message = ToQt(message_);
  row.Seconds = result.Seconds;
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
  // Skipped nodes have no row: of 4 nodes, 2 complete, 1 failed and 1 skipped give "2 of 4 nodes
  // complete; 1 failed; stopped before the rest".
  if (rows_.size() < nodes_.size()) text += QStringLiteral("; stopped before the rest");
  return text;
}
