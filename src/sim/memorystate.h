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

// Saves the written bytes of memory (written[i] set) onto the file's present contents,
// so that what another program saved there meanwhile stays, and then takes the merged
// contents into memory. Without a file, all of memory is saved. The caller holds the
// directory's StateLock. False with a reason in error on failure (memory unchanged).
bool MergeMemoryState(const std::string& path, std::vector<std::uint8_t>& memory,
                      const std::vector<bool>& written, std::string& error);
