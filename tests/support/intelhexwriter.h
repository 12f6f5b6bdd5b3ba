#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/textlines.h"

// Intel HEX written here by hand, not with the program's own writer, so that a fault
// there cannot cancel out: the bytes from address 0 in 16-byte records (the last one
// shorter), optionally after the segment record ":020000020000FC" a flash file begins
// with, then the end record.
TextLines IntelHexLines(const std::vector<std::uint8_t>& bytes, bool segmentRecord);
// The same lines as file text, each ended by CR LF.
std::string IntelHexText(const std::vector<std::uint8_t>& bytes, bool segmentRecord);
