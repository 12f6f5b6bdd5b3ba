#include "threadwait.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

pid_t ThisThreadId() { return ::gettid(); }

namespace {

// The state letter of /proc/self/task/<id>/stat: R running, S or D asleep; 0 when the
// thread has ended.
char ThreadState(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may hold blanks: the state follows the last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return 0;
  return line[close + 2];
}

}  // namespace

bool WaitUntilBlocked(pid_t thread, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const char state = ThreadState(thread);
    if (state == 0 || state == 'S' || state == 'D') return true;
    std::this_thread::yield();
  }
  return false;
}
