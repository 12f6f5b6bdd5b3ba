/*
 * Reads a raw byte file over a buffer, replaces a file by writing a temporary one and renaming it,
 * and joins both steps into a merge. The merge works on a copy that reaches the caller only after
 * the save succeeded. No lock is taken here, so two merges on one path stay apart only through the
 * caller's lock.
 */
#include "sim/memorystate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/filedescriptor.h"
#include "platform/tempfile.h"

bool LoadMemoryState(const std::string& path, std::vector<std::uint8_t>& memory) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  const std::size_t count = std::min(bytes.size(), memory.size());
  for (std::size_t i = 0; i < count; ++i) memory[i] = static_cast<std::uint8_t>(bytes[i]);
  return true;
}

bool SaveMemoryState(const std::string& path, const std::vector<std::uint8_t>& memory,
                     std::string& error) {
  // A fresh file of a random name, never an existing one nor a link another user put in
  // a shared state folder.
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  std::string temporary;
  // Built piece by piece: GCC 12's optimiser warns (falsely) on "." + a moved string.
  std::string prefix = ".";
  // For state/5-flash.bin the folder is "state" and the prefix ".5-flash.bin-".
  prefix += target.filename().string();
  prefix += "-";
  const int fd = CreateTempFile(folder, prefix, temporary);
  if (fd < 0) {
    error = "cannot make a temporary file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, memory.data(), memory.size());
  std::error_code code;
  // The close comes first in the test so that the descriptor is released even after a failed
  // write.
  if (!CloseDescriptor(fd) || !written) {
    error = "cannot write " + temporary;
    std::filesystem::remove(temporary, code);
    return false;
  }
  std::filesystem::rename(temporary, path, code);
  if (code) {
    error = "cannot rename " + temporary + " to " + path + ": " + code.message();
    std::filesystem::remove(temporary, code);
    return false;
  }
  return true;
}

bool MergeMemoryState(const std::string& path, std::vector<std::uint8_t>& memory,
                      const std::vector<bool>& written, std::string& error) {
  std::vector<std::uint8_t> merged = memory;
  // The result may be ignored: without a file, merged is still the copy of memory.
  LoadMemoryState(path, merged);
  for (std::size_t i = 0; i < merged.size() && i < written.size(); ++i) {
    // Memory 1 2 3, file 7 8 and only the first byte written give 7 8 3 after loading, then 1 8 3.
    if (written[i]) merged[i] = memory[i];
  }
  if (!SaveMemoryState(path, merged, error)) return false;
  memory = std::move(merged);
  return true;
}
