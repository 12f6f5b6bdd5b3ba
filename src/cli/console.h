#pragma once

#include <optional>
#include <string>

// Standard error of the command line: messages, one live line that is redrawn in place
// on a terminal (the progress bar), and questions asked on the terminal.
class Console {
 public:
  // verbose: Detail texts are shown. drawInPlace false: no live line even on a terminal
  // (--trace writes its lines from other threads, which would tear a redrawn line).
  Console(bool quiet, bool verbose, bool drawInPlace);

  // True when the progress bar is drawn in place: standard error is a terminal.
  bool IsTerminal() const { return terminal_ && drawInPlace_; }

  // An error text; always shown, even with --quiet.
  void Error(const std::string& text);
  // A status or progress text; not shown with --quiet.
  void Info(const std::string& text);
  // Per-step detail; shown with --verbose only.
  void Detail(const std::string& text);
  // A result on standard output (kept clear of the live line on a shared terminal).
  void Out(const std::string& text);
  // The system's error number of the first result that could not be written (a full
  // disk, a closed pipe); 0 while every result was written.
  int OutError() const { return outError_; }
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
  bool verbose_;
  bool terminal_;
  bool drawInPlace_;
  std::string live_;
  int outError_ = 0;
};
