#pragma once

#include <string>

#include "cli/runreport.h"

// The --json document of a run, with its line end: the command, the port, the exit
// code and one object per device (for scan: per device that answered).
std::string JsonSummary(const RunReport& report);

// A JSON string literal. Text is 8-bit: well-formed UTF-8 is kept as it is, any other
// byte from 0x80 up is written as the Latin-1 character it stands for.
std::string JsonString(const std::string& text);
