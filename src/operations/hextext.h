#pragma once

#include <cstdint>
#include <string>

// A byte number or address as it appears in messages: upper-case hexadecimal, padded
// with zeros to at least four digits ("01A0", "25800").
std::string HexText(std::uint64_t value);
