#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The simulated device's own small Intel HEX reader for its initial memory: data
// records, extended segment and extended linear address records, the end record
// (start address records are skipped). Every record's checksum is checked.
//
// Fills `memory` (size bytes, erased to 0xFF first) from the file at path. False with a
// reason in error for a file that cannot be read, a malformed record, or data beyond
// the memory.
bool ReadHexMemory(const std::string& path, std::size_t size, std::vector<std::uint8_t>& memory,
                   std::string& error);

// The same for HEX text already split into lines.
bool ParseHexMemory(const std::vector<std::string>& lines, std::size_t size,
                    std::vector<std::uint8_t>& memory, std::string& error);
