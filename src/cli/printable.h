#pragma once

#include <string>

// A name from a file (items.cfg, a model file) as the terminal gets it: each control
// character (0x00 to 0x1F, 0x7F) as \xNN, so that an escape sequence in a name cannot
// clear the screen, move the cursor or retitle the window. Other bytes stay as they
// are (8-bit and UTF-8 names print as written).
std::string Printable(const std::string& text);
