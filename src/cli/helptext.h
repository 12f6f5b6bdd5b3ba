#pragma once

#include <string>

// The text of --help: usage, commands, options and the exit codes.
std::string HelpText();

// The text of --version.
std::string VersionText();

// The line shown after a usage error.
constexpr const char* UsageHint = "Try 'tarvelin-cli --help' for more information.";
