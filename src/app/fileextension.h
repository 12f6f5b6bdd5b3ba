#pragma once

#include <string>

// The extension of a path: from its last dot to the end, provided no directory
// separator follows that dot; otherwise empty. "/fw.old/image" has none.
std::string FileExtension(const std::string& path);

// The extension in lower case: PROG.HEX is a flash file like prog.hex.
std::string LowerCaseExtension(const std::string& path);
