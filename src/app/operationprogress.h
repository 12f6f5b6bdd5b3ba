#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <string>

// What an operation the window started is doing, in the user's words: which memory,
// which action, on which node with which file, how far it has come. It turns the
// operations' bare progress positions into "page 817 (818 of 1024)" and the time left,
// and words the questions about the work so that each names the node and the file.
class OperationProgress {
 public:
  enum class Memory { Flash, Eeprom };
  enum class Action { Write, Read, Verify };

  // A new operation on the node ("Logger (42), ATmega2560") with the file ("firmware.hex";
  // empty for a read), nothing done yet.
  void Start(Memory memory, Action action, const QString& target, const QString& file);
  // The number of flash pages it moves, once known; 0 where it does not go page by page
  // (EEPROM).
  void SetPages(int pages) { pages_ = pages; }
  void SetMaximum(int maximum) { maximum_ = maximum; }
  void SetPosition(int position) { position_ = position; }

  Memory WhichMemory() const { return memory_; }
  Action WhichAction() const { return action_; }
  // "Flash write", "EEPROM verify".
  QString Name() const;
  // The command line's name of the same work: "write-flash", "verify-eeprom".
  std::string CommandName() const;
  // The first line of each question the work asks: "Write firmware.hex to Logger (42),
  // ATmega2560?", "Verify firmware.hex against Logger (42), ATmega2560?".
  QString Question() const;
  // "Flash write of firmware.hex to Logger (42), ATmega2560 is at page 71 (72 of 1024).
  // Abandon it?"
  QString AbandonQuestion() const;
  // The bar's text: "page 817 (818 of 1024), 12 s left" (the page index as "Request
  // page#817" says it, then its place among the pages), or "50%" where the work does
  // not go page by page; the time left only once enough has been done to estimate it
  // from the time spent so far.
  QString BarText(std::chrono::milliseconds elapsed) const;
  // "Flash write of firmware.hex to Logger (42), ATmega2560: page 71 (72 of 1024)": the
  // work and the bar's text in one line.
  QString ProgressLine(std::chrono::milliseconds elapsed) const;
  // "Flash write of firmware.hex to Logger (42), ATmega2560 complete": what a
  // "Complete successfully" was about.
  QString CompleteText() const;
  // The same for a write and the verify that followed it, this being the verify.
  QString WrittenAndVerifiedText() const;
  // The time left, estimated from the time spent on the share done so far; nothing
  // while too little is done to tell.
  std::optional<std::chrono::seconds> TimeLeft(std::chrono::milliseconds elapsed) const;

 private:
  // The page being handled, 1-based, within the pages of the operation.
  int Page() const;
  int Percent() const;
  // "Flash write of firmware.hex to Logger (42), ATmega2560"
  QString Work(const QString& name) const;
  // "page 71 (72 of 1024)"
  QString PageText() const;

  Memory memory_ = Memory::Flash;
  Action action_ = Action::Write;
  QString target_;
  QString file_;
  int pages_ = 0;
  int maximum_ = 0;
  int position_ = 0;
};
