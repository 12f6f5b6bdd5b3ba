#pragma once

#include <string>
#include <vector>

// The lines of a text file, one entry per line, without line ends. Text is 8-bit.
using TextLines = std::vector<std::string>;

// What a NUL character in a text file means: the end of the text (the configuration
// files' rule), or a character like any other, kept in its line so that a reader can
// refuse it (source files: a NUL there is damage, and the text after it still counts).
enum class NulCharacter { EndsText, Kept };

// Splits text at CR LF, LF or CR; a line end at the very end makes no extra line; text
// after a NUL is ignored unless nul says Kept.
TextLines SplitLines(const std::string& text, NulCharacter nul = NulCharacter::EndsText);
