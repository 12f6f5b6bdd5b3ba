// An event object with manual reset: a signal stays until the reader consumes it, so a
// sender that sees it leaves it for the reader, as on Linux.
#include <windows.h>

#include <cerrno>

#include "platform/systemmessage_win.h"
#include "platform/wakeevent.h"

bool WakeEvent::Open() {
  Close();
  const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    errno = ErrnoFor(::GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(event);
  return true;
}

void WakeEvent::Close() {
  if (handle_ == Closed) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = Closed;
}

void WakeEvent::Signal() {
  if (handle_ == Closed) return;
  ::SetEvent(reinterpret_cast<HANDLE>(handle_));
}

void WakeEvent::Consume() {
  if (handle_ == Closed) return;
  ::ResetEvent(reinterpret_cast<HANDLE>(handle_));
}
