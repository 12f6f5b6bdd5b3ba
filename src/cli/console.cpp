#include "cli/console.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "cli/interruptwatcher.h"
#include "platform/filedescriptor.h"
#include "platform/terminal.h"

namespace {

// A live line longer than the terminal would wrap, and the carriage return could no
// longer redraw it in place.
std::string FitWidth(const std::string& text) {
  const int columns = TerminalColumns(StandardError);
  if (columns < 2) return text;
  const std::size_t room = static_cast<std::size_t>(columns) - 1u;
  return text.size() <= room ? text : text.substr(0, room);
}

}  // namespace

Console::Console(bool quiet, bool verbose, bool drawInPlace)
    : quiet_(quiet),
      verbose_(verbose),
      terminal_(::IsTerminal(StandardError)),
      drawInPlace_(drawInPlace) {}

void Console::Error(const std::string& text) {
  HideLive();
  Write(text + "\n");
  ShowLive();
}

void Console::Info(const std::string& text) {
  if (quiet_) return;
  Error(text);
}

void Console::Detail(const std::string& text) {
  if (verbose_) Error(text);
}

void Console::Out(const std::string& text) {
  HideLive();
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if ((std::fflush(stdout) != 0 || !written) && outError_ == 0) outError_ = errno ? errno : EIO;
  ShowLive();
}

void Console::Live(const std::string& text) {
  if (quiet_ || !IsTerminal()) return;
  live_ = FitWidth(text);
  // Carriage return, the new text, then erase what an earlier, longer text left.
  Write("\r" + live_ + "\x1b[K");
}

void Console::EndLive() {
  HideLive();
  live_.clear();
}

bool Console::CanAsk() const {
  // The answer comes from standard input and the question goes to standard error: both
  // must be the terminal, or the user could not see what is asked.
  return terminal_ && ::IsTerminal(StandardInput);
}

std::optional<bool> Console::AskOnTerminal(const std::string& question) {
  if (!CanAsk()) return std::nullopt;
  EndLive();
  // Nothing has been sent yet, so Ctrl-C may end the process as it usually does.
  const InterruptWatcher::Pause defaultCtrlC;
  for (;;) {
    Write(question + " [y/N] ");
    std::string answer;
    if (!std::getline(std::cin, answer)) {
      Write("\n");
      return false;
    }
    if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") return true;
    if (answer.empty() || answer == "n" || answer == "N" || answer == "no" || answer == "No")
      return false;
  }
}

void Console::Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void Console::HideLive() {
  if (!live_.empty()) Write("\r\x1b[K");
}

void Console::ShowLive() {
  if (!live_.empty()) Write(live_ + "\x1b[K");
}
