#pragma once

#include <functional>

class QSocketNotifier;

// Turns Ctrl-C (SIGINT), SIGTERM and SIGHUP into a call on the event loop's thread, so that
// the running exchange can be cancelled cleanly. A second signal while the first is
// being handled ends the process the usual way.
class InterruptWatcher {
 public:
  explicit InterruptWatcher(std::function<void()> onInterrupt);
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  bool Interrupted() const { return interrupted_; }
  // The signal that came (SIGINT, SIGTERM, SIGHUP); 0 before one did.
  int Signal() const { return signal_; }
  // Takes a signal that is waiting now, without the event loop: the signature query
  // and a scan run none, so the runner asks here before it sends anything more.
  // Returns Interrupted().
  bool Poll();

  // While one exists, the signals have their default action (used while a question
  // waits on the terminal: nothing has been sent, so ending the process is safe).
  class Pause {
   public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
  };

 private:
  void Fired();

  std::function<void()> onInterrupt_;
  QSocketNotifier* notifier_ = nullptr;
  bool interrupted_ = false;
  int signal_ = 0;
};
