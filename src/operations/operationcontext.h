#pragma once

#include "link/transceiver.h"
#include "operations/programstate.h"
#include "operations/shell.h"

class Exchange;

// What every handler and starter works on: the program-wide state, the transceiver on
// the line, the shell around the operations (window or command line), and the exchange
// control. All four outlive the handlers that refer to them. Each member is named after
// its type; the types are named from the global scope so that the names do not clash.
struct OperationContext {
  ProgramState& State;
  ::Transceiver& Transceiver;
  ::Shell& Shell;
  ::Exchange& Exchange;
};
