#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "image/textlines.h"

// The text rules shared by config.cfg, items.cfg, prefix.cfg, the model files and the
// simulated bus file: whole-file reading, name=value lookup, integer conversion.

// A file that cannot be opened; what() is "Cannot open file <path>".
class FileOpenError : public std::runtime_error {
public:
  explicit FileOpenError(const std::string& path);
};

// A text that is no integer; what() is "'<text>' is not a valid integer value".
class ConversionError : public std::runtime_error {
public:
  explicit ConversionError(const std::string& text);
};

// Reads a whole file and splits it at CR LF, LF or CR; a line end at the very end
// makes no extra line; text after a NUL is ignored. Throws FileOpenError.
TextLines ReadTextFile(const std::string& path);

// Writes the lines, each followed by CR LF, to a temporary file beside path and renames
// it over path only when complete, so a failed save never destroys the file that was
// there. False on any failure (nothing at path changed).
bool WriteTextFile(const std::string& path, const TextLines& lines);

// Splits text into lines by the same rules as ReadTextFile.
TextLines SplitLines(const std::string& text);

// The name of a line: its text before the first "=", or the whole line without one.
std::string LineName(const std::string& line);

// The value of the first line whose name equals key ignoring letter case: the text
// after its first "=", exactly as written. Empty when no line matches.
std::string LookupValue(const TextLines& lines, const std::string& key);

// Converts text to a 32-bit signed integer: blanks before, then a signed decimal or
// hexadecimal after "$", "x", "X", "0x" or "0X"; nothing after the digits. Hexadecimal
// values of up to 8 digits from 80000000 up come out negative. Throws ConversionError.
std::int32_t StrToInt(const std::string& text);

// An integer stored as a byte keeps its low 8 bits.
inline std::uint8_t ToByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
