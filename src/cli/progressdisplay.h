#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "cli/console.h"

// The progress of one operation: on a terminal a bar with percentage, elapsed time and
// the latest status text, redrawn in place. Without a terminal (a log, a pipe) a step
// line when the progress has grown by 5 % since the last one, or when the line
// interval (2 s) has passed; the last step always gets its line, so a finished
// operation ends with 100 %. A status that only a newer one of the same kind replaces
// ("Request page#3" by "Request page#4") rides on the next step line; any other status
// keeps a line of its own, as do the status an operation ends with and one that stands
// before a message.
class ProgressDisplay {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds DefaultLineInterval{2000};

  // lineInterval: without a terminal, the time after which a step line is due however
  // small the progress since the last one.
  explicit ProgressDisplay(Console& console,
                           std::chrono::milliseconds lineInterval = DefaultLineInterval,
                           Clock clock = std::chrono::steady_clock::now);

  // A new operation: elapsed time from now, position 0, no status.
  void Start();
  void SetMaximum(int maximum);
  void SetPosition(int position);
  void SetStatus(const std::string& text);
  // A message is about to be shown: the status before it comes first, on its own line.
  void BeforeMessage();
  // The operation has succeeded: the progress is 100 % whatever step it had reached (an
  // operation may count one more step than it reports). The status stays for Finish.
  void Complete();
  // The operation has ended: the bar goes, a step or status text not yet shown is shown.
  void Finish();

 private:
  bool StepLineDue() const;
  void StepLine(bool withStatus = true);
  std::string StepText(bool withStatus) const;
  std::string BarText() const;
  std::string Elapsed() const;
  int Percent() const;
  void FlushStatus();

  Console& console_;
  Clock clock_;
  const std::chrono::milliseconds lineInterval_;
  bool running_ = false;
  int maximum_ = 0;
  int position_ = 0;
  std::string status_;
  bool statusShown_ = true;
  std::chrono::steady_clock::time_point start_;
  // The last step line without a terminal.
  int linePosition_ = 0;
  int linePercent_ = 0;
  std::chrono::steady_clock::time_point lineTime_;
};
