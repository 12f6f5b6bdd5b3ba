#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/textlines.h"
#include "operations/outcome.h"

// One run of a flash and/or EEPROM file through several nodes of the device list, in
// turn: for each, the identification, then the write and (if asked) the verify of each
// file, with the same identification and operations a single click uses. The questions
// of the operations are asked once for the run; the error boxes of one node become its
// row's message, so that the run goes on unattended. Stopping takes effect after the
// node in progress.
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
    QString Result;   // "Complete", "Device not found", "Data differ", ...
    QString Message;  // the first message the node's work showed, if any
    bool Succeeded = false;
    double Seconds = 0;
  };
  // What runs the work on the window: identify a node (its model when identified),
  // run one operation to its end.
  struct Steps {
    std::function<std::optional<QString>(const Node&)> Identify;
    std::function<Outcome(bool flash, bool verify)> Operate;
  };

  BatchRun(Steps steps, std::vector<Node> nodes, bool flash, bool eeprom, bool verify);

  // Runs every node (or until Stop); each row is handed over as soon as it is known.
  void Run(const std::function<void(const Row&)>& rowDone);
  void Stop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }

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

  Steps steps_;
  std::vector<Node> nodes_;
  bool flash_;
  bool eeprom_;
  bool verify_;
  bool stopped_ = false;
  std::vector<Row> rows_;
  std::string message_;
  std::map<std::string, bool> answers_;
};

// The outcome in a result row's words.
QString OutcomeText(Outcome outcome);
