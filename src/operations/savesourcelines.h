#pragma once

#include <string>

#include "operations/programstate.h"
#include "operations/shell.h"

// The writing step of saving read data, shared by the window and the command line:
// SourceLines go to a temporary file beside path, which replaces path only once it is
// complete, so a failed save leaves the file that was there untouched. On failure it
// shows "Saving the file <path> caused an error", the system's reason on the next line,
// and returns false.
bool SaveSourceLines(const ProgramState& state, Shell& shell, const std::string& path);

// The same save for the bytes of a file in any format (a read saved as binary or
// S-record), with the same message on failure.
bool SaveReadBytes(Shell& shell, const std::string& path, const std::string& bytes);
