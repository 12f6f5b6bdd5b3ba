#pragma once

#include <string>

// The folder of the running program's own file, whatever the working directory or
// argv[0] say; "." when the system does not tell.
std::string ExecutableFolder();
