#pragma once

#include "app/appenvironment.h"

class COMport;

// The program's life after the QApplication exists: the program-wide state and the
// transceiver on the given port, the main window and its start-up, the About box,
// then the event loop until the window is closed. A failing start-up ends before any
// window is shown. Returns the exit code: 0 on every path.
int RunTarvelin(COMport& port, const AppEnvironment& environment);
