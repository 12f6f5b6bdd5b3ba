#pragma once

#include <string>
#include <vector>

// The device names (DEVICE) of the model files in a model directory, sorted ignoring
// letter case, each once: the models an operator may pick from. Files that cannot be
// read or name no device are left out; a directory that cannot be read gives none.
std::vector<std::string> ModelNames(const std::string& modelDirectory);
