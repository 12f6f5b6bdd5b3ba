#pragma once

#include <optional>
#include <string>

// The answer to --help (-h) or --version, which the program gives on the terminal
// without opening a window or needing a display; none for every other command line,
// whose options are Qt's to read (-platform, -style, ...).
std::optional<std::string> CommandLineAnswer(int argc, char** argv);
