#pragma once

#include <chrono>
#include <string>

#include "cli/console.h"

// The progress of one operation: on a terminal a bar with percentage, elapsed time and
// the latest status text, redrawn in place; without a terminal one line per step.
// The status text that an operation ends with, and one that stands before a message,
// stay on lines of their own.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(Console& console);

  // A new operation: elapsed time from now, position 0, no status.
  void Start();
  void SetMaximum(int maximum);
  void SetPosition(int position);
  void SetStatus(const std::string& text);
  // A message is about to be shown: the status before it comes first, on its own line.
  void BeforeMessage();
  // The operation has ended: the bar goes, a status text not yet shown is shown.
  void Finish();

 private:
  std::string StepText() const;
  std::string BarText() const;
  std::string Elapsed() const;
  int Percent() const;
  void FlushStatus();

  Console& console_;
  bool running_ = false;
  int maximum_ = 0;
  int position_ = 0;
  std::string status_;
  bool statusShown_ = true;
  std::chrono::steady_clock::time_point start_;
};
