#pragma once

#include "link/transceiver.h"
#include "operations/programstate.h"
#include "operations/shell.h"

class Exchange;

// What every handler and starter works on: the program-wide state, the line, the
// program around the operations, and the exchange control. All four outlive the
// handlers that refer to them.
struct OperationContext {
  ProgramState& State;
  Transceiver& Link;
  Shell& Ui;
  Exchange& Control;
};
