#pragma once

#include <string>

#include "cli/runreport.h"

// The version of the --json document's layout; it grows when a field changes meaning or
// goes away (new fields may come without it).
constexpr int JsonSchemaVersion = 1;

// The --json document of a run, with its line end: the command, the port, the exit
// code and one object per device (for scan: per device that answered; for -U, per device
// and operation run, each naming its operation and those its failure left unrun).
std::string JsonSummary(const RunReport& report);

// The --json document of a command line that cannot be run: no command, no port, no
// device, exit code 2 and the message.
std::string JsonUsageError(const std::string& message);
