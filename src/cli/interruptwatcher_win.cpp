#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <utility>

#include "cli/interruptwatcher.h"

namespace {

// The console's control handler runs on a thread of its own; it reaches the watcher
// through these only.
std::atomic<bool> pending{false};     // a Ctrl+C not yet taken
std::atomic<bool> armed{false};       // our handler is wanted (until the first Ctrl+C)
std::atomic<bool> paused{false};      // a Pause wants the default action meanwhile
InterruptWatcher* current = nullptr;  // the event loop's thread only
HANDLE finished = nullptr;            // set when a watcher ends

// Ctrl+C, Ctrl+Break, the console window closed, log-off, shut-down. A close ends the
// process once the handler returns, so the handler first gives the orderly stop (the
// exchange cancelled, the port closed, the summary written) its time.
BOOL WINAPI OnControl(DWORD type) {
  if (!armed || paused) return FALSE;  // the default: the process ends
  pending = true;
  if (QCoreApplication* application = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        application,
        [] {
          if (current != nullptr) current->Poll();
        },
        Qt::QueuedConnection);
  }
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
    ::WaitForSingleObject(finished, 4000);
  return TRUE;
}

}  // namespace

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
  if (finished == nullptr) finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::ResetEvent(finished);
  current = this;
  pending = false;
  armed = true;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptWatcher::~InterruptWatcher() {
  armed = false;
  current = nullptr;
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  if (finished != nullptr) ::SetEvent(finished);
}

bool InterruptWatcher::Poll() {
  if (!interrupted_ && pending.exchange(false)) Fired();
  return interrupted_;
}

void InterruptWatcher::Fired() {
  if (interrupted_) return;
  interrupted_ = true;
  armed = false;  // a second Ctrl+C ends the process the usual way
  onInterrupt_();
}

InterruptWatcher::Pause::Pause() { paused = true; }

InterruptWatcher::Pause::~Pause() { paused = false; }
