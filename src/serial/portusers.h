#pragma once

#include <string>

// Another process that has the same terminal device open, found through /proc/*/fd:
// a program such as screen or cat takes no lock and no exclusive claim, yet reads the
// bytes meant for us. Only the processes we may look into are seen (all of them as
// root, our own user's otherwise). Returns "Process 812 (screen) has /dev/ttyUSB0
// open; close that program and try again.", or empty when none is seen. A process that
// holds the master of the pseudo-terminal (a null modem, a device emulator) is the far
// end of the line, not a competing user, even when it keeps the slave open as well.
std::string OtherProcessUsing(int fd, const std::string& portName);
