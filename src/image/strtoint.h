#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// The integers of the configuration, model and bus files, and how a bad one is quoted.

// A bad value in a message: between apostrophes, and cut after MaxQuotedLength
// characters with "..." so that a huge line cannot flood a terminal or a message box.
constexpr std::size_t MaxQuotedLength = 80;
std::string Quoted(const std::string& text);

// A text that is no integer; what() is "'<text>' is not a valid integer value", the text
// quoted by Quoted.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& text);
};

// Converts text to a 32-bit signed integer: blanks (spaces, tabs) before, then a signed
// decimal or hexadecimal after "$", "x", "X", "0x" or "0X" (no sign before a prefix);
// nothing after the digits, not even a blank. Decimal from -2147483648 to 2147483647.
// Hexadecimal up to 8 significant digits (leading zeros do not count: "$000000001" is 1),
// those from 80000000 up come out negative. A prefix without digits ("$", "0x"), an empty
// or blank text, any other character or a value out of range throws ConversionError
// with the text exactly as given.
std::int32_t StrToInt(const std::string& text);

// An integer stored as a byte keeps its low 8 bits.
inline std::uint8_t ToByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
