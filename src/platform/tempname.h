#pragma once

#include <string>

// The names of the temporary files of tempfile.h, the same on every system:
// "<prefix>XXXXXX.tmp", six random letters or digits.

inline constexpr char TempSuffix[] = ".tmp";

// A fresh random name for prefix.
std::string RandomTempName(const std::string& prefix);

// Whether name is one that RandomTempName makes for prefix.
bool IsTempName(const std::string& name, const std::string& prefix);
