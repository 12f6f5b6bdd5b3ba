#pragma once

#include <optional>
#include <string>

// Standard error of the command line: messages, one live line that is redrawn in place
// on a terminal (the progress bar), and questions asked on the terminal.
class Console {
 public:
  explicit Console(bool quiet);

  // True when standard error is a terminal (the progress bar is drawn in place).
  bool IsTerminal() const { return terminal_; }

  // An error text; always shown, even with --quiet.
  void Error(const std::string& text);
  // A status or progress text; not shown with --quiet.
  void Info(const std::string& text);
  // A result on standard output (kept clear of the live line on a shared terminal).
  void Out(const std::string& text);
  // Replaces the live line (terminal only; nothing with --quiet or without a terminal).
  void Live(const std::string& text);
  // Removes the live line, so that the next text starts on a clean line.
  void EndLive();

  // True when a question can be asked: standard input and standard error are both
  // the terminal.
  bool CanAsk() const;

  // Asks the question on the terminal and waits for y or n (end of input: n). Nothing
  // when standard input or standard error is no terminal: the caller must not guess.
  std::optional<bool> AskOnTerminal(const std::string& question);

 private:
  void Write(const std::string& text);
  void HideLive();
  void ShowLive();

  bool quiet_;
  bool terminal_;
  std::string live_;
};
