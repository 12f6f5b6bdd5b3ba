#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <utility>

#include "cli/interruptwatcher.h"

namespace {

// The write end of the self-pipe; a signal handler can reach nothing else.
volatile std::sig_atomic_t signalFd = -1;
int readFd = -1;
bool watching = false;  // the self-pipe exists
bool armed = false;     // our handler is wanted (until the first signal)

void OnSignal(int signal) {
  // The signal's number rides in the byte, so that the run can exit as the shell expects.
  const char byte = static_cast<char>(signal);
  if (signalFd >= 0) {
    const ssize_t written = write(signalFd, &byte, 1);
    (void)written;
  }
}

// Whether SIGHUP was ignored when the program started; asked once, before any handler of
// ours is set.
bool HangUpIgnored() {
  static const bool ignored = [] {
    struct sigaction old {};
    return sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
  }();
  return ignored;
}

void SetHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed ssh session or terminal: the same orderly stop as SIGTERM, unless the
  // program was started to outlive it (nohup).
  if (!HangUpIgnored()) sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  readFd = fds[0];
  signalFd = fds[1];
  notifier_ = new QSocketNotifier(readFd, QSocketNotifier::Read);
  QObject::connect(notifier_, &QSocketNotifier::activated, [this] { Fired(); });
  SetHandlers(OnSignal);
  watching = true;
  armed = true;
}

InterruptWatcher::~InterruptWatcher() {
  if (!watching) return;
  SetHandlers(SIG_DFL);
  watching = false;
  armed = false;
  delete notifier_;
  close(readFd);
  close(signalFd);
  readFd = -1;
  signalFd = -1;
}

bool InterruptWatcher::Poll() {
  if (!interrupted_ && readFd >= 0) {
    pollfd waiting{readFd, POLLIN, 0};
    if (poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) Fired();
  }
  return interrupted_;
}

void InterruptWatcher::Fired() {
  char byte = 0;
  const ssize_t got = read(readFd, &byte, 1);
  (void)got;
  // A second signal before this one was taken would call this again: once is enough.
  if (interrupted_) return;
  interrupted_ = true;
  signal_ = got == 1 && byte > 0 ? byte : SIGINT;
  armed = false;
  SetHandlers(SIG_DFL);
  onInterrupt_();
}

InterruptWatcher::Pause::Pause() {
  if (armed) SetHandlers(SIG_DFL);
}

InterruptWatcher::Pause::~Pause() {
  if (armed) SetHandlers(OnSignal);
}
