#pragma once

#include <string>

#include "cli/runreport.h"

// The --json document of a run, with its line end: the command, the port, the exit
// code and one object per device (for scan: per device that answered).
std::string JsonSummary(const RunReport& report);

// A JSON string literal; text is 8-bit, so bytes from 0x80 up are written as the
// Latin-1 characters they stand for.
std::string JsonString(const std::string& text);
