#pragma once

#include "app/appenvironment.h"

class Transceiver;

// The program's life after the QApplication exists: the program-wide state, the main
// window on the given transceiver and its start-up, the About box, then the event loop
// until the window is closed; the port is closed on the way out. A failing start-up ends
// before any window is shown. Returns the exit code: 0 on every path.
int RunTarvelin(Transceiver& transceiver, const AppEnvironment& environment);
