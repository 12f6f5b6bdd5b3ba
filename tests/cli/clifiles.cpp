// What the command line's tests on every platform share: the files a run left behind.
#include <filesystem>
#include <sstream>

#include "clitestsupport.h"

// Intel HEX text passes through ParseHex into a sparse map of addresses, which Image lays over
// erased memory so that tests can compare whole memories; the other helpers stand alone, and no
// state is kept between calls.
bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

unsigned HexByte(const std::string& line, std::size_t at) {
  return static_cast<unsigned>(std::stoul(line.substr(at, 2), nullptr, 16));
}

}  // namespace

std::map<std::uint32_t, std::uint8_t> ParseHex(const std::string& text) {
  std::map<std::uint32_t, std::uint8_t> bytes;
  std::istringstream lines(text);
  std::string line;
  std::uint32_t base = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Eleven characters make the shortest record: colon, count, address, type and checksum.
    if (line.size() < 11 || line[0] != ':') continue;
    const unsigned count = HexByte(line, 1);
    const unsigned address = HexByte(line, 3) * 256 + HexByte(line, 5);
    const unsigned type = HexByte(line, 7);
    if (type == 1) break;
    if (type == 2) base = (HexByte(line, 9) * 256 + HexByte(line, 11)) * 16;
    // The base holds for the data records that follow: 0001 here gives 0x10000, as 1000 does in a
    // type 2 record.
    if (type == 4) base = (HexByte(line, 9) * 256 + HexByte(line, 11)) << 16;
    if (type != 0) continue;
    for (unsigned i = 0; i < count; ++i)
      bytes[base + address + i] = static_cast<std::uint8_t>(HexByte(line, 9 + 2 * i));
  }
  return bytes;
}

std::vector<std::uint8_t> Image(const std::map<std::uint32_t, std::uint8_t>& bytes,
                                std::size_t memorySize) {
  std::vector<std::uint8_t> image(memorySize, 0xFF);
  for (const auto& [address, value] : bytes) {
    // Bytes at or beyond memorySize are dropped.
    if (address < memorySize) image[address] = value;
  }
  return image;
}

int Count(const std::string& text, const std::string& needle) {
  int count = 0;
  // The search resumes after the whole match, so "aa" occurs once in "aaa".
  for (auto at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}
