#pragma once

#include <string>

#include "operations/exitcode.h"

// How an operation, an identification or a node of a run ended. Every front end says it
// with the words of one table (outcome.cpp): the log's and the JSON's word, the text of a
// result row, and tarvelin-cli's exit code.
enum class Outcome {
  Complete,           // "Complete successfully"
  Declined,           // the user answered No; nothing was sent
  SourceFileError,    // the source file cannot be read
  SourceFormatError,  // the source file is not valid in its format
  SourceTooBig,       // the source image is longer than the memory
  Refused,            // the device model or the image cannot be served (nothing sent)
  NotIdentified,      // the node answered, but its model file is missing or wrong
  WrongModel,         // the node is not the model the firmware is for (nothing sent)
  DeviceNotFound,     // no signature, or it no longer matches: the device is lost
  PortError,          // the port does not open or failed: it is closed
  ProtocolError,      // wrong address, unexpected code, data overrun
  Unsupported,        // the device does not support the command
  OutOfRange,         // the access lies outside the device's address space
  WriteError,         // the device reports a write error
  ChecksumError,      // a page or the EEPROM kept arriving with a bad checksum
  DataDiffer,         // verification found a difference
  TimedOut,           // "Time overflow"
  Cancelled,          // "Cancelled..." (the Cancel button, Ctrl-C)
  Terminated,         // cancelled because the program was asked to end (SIGTERM)
  HungUp,             // cancelled because the terminal went away (SIGHUP)
  SaveFailed,         // the data were read but could not be saved
  Skipped             // the run stopped before it reached this node
};

// The outcome's word in the log and the JSON: "complete", "time-overflow", ...
std::string OutcomeName(Outcome outcome);
// The outcome as a result row shows it: "Complete", "Time overflow", ...
std::string OutcomeText(Outcome outcome);
// tarvelin-cli's exit code for it. A skipped node adds nothing (Success): the outcome
// that stopped the run has its own code.
ExitCode ExitCodeFor(Outcome outcome);
