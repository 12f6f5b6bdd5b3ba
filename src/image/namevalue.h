#pragma once

#include <optional>
#include <string>

#include "image/textlines.h"

// The name=value lines of config.cfg, items.cfg, the model files and the simulated bus
// file.

// The name of a line: its text before the first "=", and empty without one.
std::string LineName(const std::string& line);

// The value of the first line whose name equals key ignoring letter case: the text
// after its first "=", exactly as written. Empty when no line matches.
std::string LookupValue(const TextLines& lines, const std::string& key);
// The same, but none when no line has the key (an empty value is still a value).
std::optional<std::string> FindValue(const TextLines& lines, const std::string& key);

// The key as lookups compare it: ASCII letters in lower case.
std::string FoldedKey(const std::string& key);
