#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <string>

// What an operation the window started is doing, in the user's words: which memory,
// which action, on which device, how far it has come. It turns the operations' bare
// progress positions into "Page 818 of 1024", a percentage and the time left, and
// names the work a device change or a close would abandon.
class OperationProgress {
 public:
  enum class Memory { Flash, Eeprom };
  enum class Action { Write, Read, Verify };

  // A new operation on the named device ("Logger"), nothing done yet.
  void Start(Memory memory, Action action, const QString& device);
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
  // "Flash write to Logger is at page 72 of 1024. Abandon it?"
  QString AbandonQuestion() const;
  // The bar's text: "Page 818 of 1024, 79%, 12 s left"; the time left only once
  // enough has been done to estimate it from the time spent so far.
  QString BarText(std::chrono::milliseconds elapsed) const;
  // "Flash write complete", the status after a successful end.
  QString CompleteText() const;
  // The time left, estimated from the time spent on the share done so far; nothing
  // while too little is done to tell.
  std::optional<std::chrono::seconds> TimeLeft(std::chrono::milliseconds elapsed) const;

 private:
  // The page being handled, 1-based, within the pages of the operation.
  int Page() const;
  int Percent() const;

  Memory memory_ = Memory::Flash;
  Action action_ = Action::Write;
  QString device_;
  int pages_ = 0;
  int maximum_ = 0;
  int position_ = 0;
};
