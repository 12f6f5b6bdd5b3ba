#pragma once

#include <string>

// Another process that has the same terminal device open, found through /proc/*/fd:
// a program such as screen or cat takes no lock and no exclusive claim, yet reads the
// bytes meant for us. Only the processes we may look into are seen (all of them as
// root, our own user's otherwise). Returns "Process 812 (screen) has /dev/ttyUSB0
// open; close that program and try again.", or empty when none is seen.
std::string OtherProcessUsing(int fd, const std::string& portName);
