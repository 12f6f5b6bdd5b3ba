// Nothing on Windows waits in poll(): the serial port waits on events of its own. The
// wake-up event is therefore never open there.
#include <cerrno>

#include "platform/wakeevent.h"

bool WakeEvent::Open() {
  errno = ENOSYS;
  return false;
}

void WakeEvent::Close() {}

void WakeEvent::Signal() {}

void WakeEvent::Consume() {}
