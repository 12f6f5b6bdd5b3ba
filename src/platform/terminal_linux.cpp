/*
 * Asks the kernel about the terminal and ignores SIGPIPE, so that a write to a broken pipe returns
 * EPIPE.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "platform/terminal.h"

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

int TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void UseBinaryStandardStreams() {}
