#include "sim/memorystate.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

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
  // Unique per process, so that two programs saving the same state never share it.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(memory.data()),
              static_cast<std::streamsize>(memory.size()));
    out.close();
    if (!out) {
      error = "cannot write " + temporary;
      return false;
    }
  }
  std::error_code code;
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
  LoadMemoryState(path, merged);
  for (std::size_t i = 0; i < merged.size() && i < written.size(); ++i) {
    if (written[i]) merged[i] = memory[i];
  }
  if (!SaveMemoryState(path, merged, error)) return false;
  memory = std::move(merged);
  return true;
}
