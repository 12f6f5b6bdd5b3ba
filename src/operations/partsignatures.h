#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The ATmega parts with self-programming and their signatures, as the toolchain names
// them (-mmcu=atmega48a): several parts share a signature (ATmega48 and ATmega48A), and
// a model file names only the first, so a part is matched by its signature.

// The signature of a part named in any letter case ("atmega328p"); none for a part that
// is not in the table.
std::optional<std::uint32_t> PartSignature(const std::string& part);

// The names of one table entry: "ATmega48/48A" gives ATmega48 and ATmega48A.
std::vector<std::string> PartNames(const std::string& names);

// The whole table, signature and names as the device table writes them (for its test).
std::vector<std::pair<std::uint32_t, std::string>> PartTable();
