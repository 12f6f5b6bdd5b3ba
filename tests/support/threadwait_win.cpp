// Windows: the thread's id only. Wine's process list shows no thread's waits, so the
// tests that need WaitUntilBlocked are left out of the Windows build.
#include <windows.h>

#include "threadwait.h"

pid_t ThisThreadId() { return static_cast<pid_t>(::GetCurrentThreadId()); }
