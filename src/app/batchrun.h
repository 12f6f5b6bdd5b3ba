#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operations/sequence.h"

// One run of a flash and/or EEPROM file through several nodes of the device list, in
// turn: for each, the sequence a single click runs (identification, then the write and,
// if asked, the verify of each file). The questions of the operations are asked once for
// the run; the error boxes of one node become its row's message, so that the run goes on
// unattended. Stopping takes effect after the node in progress.
class BatchRun {
 public:
  struct Node {
    int Index = 0;  // in the device list
    QString Name;
    std::uint8_t Address = 0;
  };
  struct Row {
    Node Target;
    QString Model;    // empty when the node was not identified
    QString Result;   // the outcome's text: "Complete", "Device not found", "Data differ", ...
    QString Message;  // the first message the node's work showed, if any
    bool Succeeded = false;
    double Seconds = 0;  // the device's time, without questions and boxes
  };
  // Runs the sequence of one node to its end.
  using NodeRunner = std::function<SequenceResult(const Node&)>;
  // Records a node that the run stopped before.
  using NodeSkipper = std::function<void(const Node&)>;

  BatchRun(NodeRunner run, NodeSkipper skip, std::vector<Node> nodes);

  // Runs every node (or until Stop); each row is handed over as soon as it is known.
  void Run(const std::function<void(const Row&)>& rowDone);
  void Stop() { stopped_ = true; }

  // A message of the node in progress (instead of a box).
  void Note(const std::string& text);
  // A question of the operations: the answer given the first time this text came up in
  // the run, if any.
  std::optional<bool> RememberedAnswer(const std::string& question) const;
  void RememberAnswer(const std::string& question, bool answer);

  // "3 of 4 nodes complete; 1 failed" (and "; stopped" when stopped early).
  QString Summary() const;

 private:
  Row RunNode(const Node& node);

  NodeRunner run_;
  NodeSkipper skip_;
  std::vector<Node> nodes_;
  bool stopped_ = false;
  std::vector<Row> rows_;
  std::string message_;
  std::map<std::string, bool> answers_;
};
