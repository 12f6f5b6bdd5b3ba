#pragma once

#include <string>

// Where the device model files (AVR_signatures) are, in this order:
// - the folder named by the environment variable TARVELIN_MODELS, when set and not empty;
// - AVR_signatures beside the running executable (the build tree);
// - ../share/tarvelin/AVR_signatures from the executable's folder (an installed program,
//   under any prefix).
// When none of these folders exists, the folder beside the executable, so that the
// "Cannot open file" message names the place the models belong in the build tree.
std::string ModelDirectory();

// The same rule for an executable in exeFolder with TARVELIN_MODELS set to fromEnvironment
// (empty when unset).
std::string ModelDirectoryFor(const std::string& exeFolder, const std::string& fromEnvironment);
