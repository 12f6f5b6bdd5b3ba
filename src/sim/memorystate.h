#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A device memory kept in a file between runs of a program: the raw bytes, nothing else.

// Loads the file into memory if it exists: as many bytes as both hold; the rest of the
// memory stays as it is. False when there is no such file (memory unchanged).
bool LoadMemoryState(const std::string& path, std::vector<std::uint8_t>& memory);

// Saves memory to path through a temporary file beside it, so a failed save leaves the
// earlier file whole. False with a reason in error on failure.
bool SaveMemoryState(const std::string& path, const std::vector<std::uint8_t>& memory,
                     std::string& error);
