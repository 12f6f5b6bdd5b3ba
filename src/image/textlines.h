#pragma once

#include <string>
#include <vector>

// The lines of a text file, one entry per line, without line ends. Text is 8-bit.
using TextLines = std::vector<std::string>;
