/*
 * Builds Intel HEX text from raw bytes: data records are formatted with their checksums, collected
 * as lines, then joined for file text.
 */
#include "intelhexwriter.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Record(std::size_t address, const std::uint8_t* data, std::size_t count) {
  char text[32];
  // The checksum covers the count, both address bytes and the data; the type byte is 00 and adds
  // nothing.
  auto sum = static_cast<unsigned>(count + ((address >> 8) & 0xFF) + (address & 0xFF));
  std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(count),
                static_cast<unsigned>(address & 0xFFFF));
  std::string line = text;
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "%02X", data[i]);
    line += text;
    sum += data[i];
  }
  // Two's complement of the sum's low byte; the outer mask turns 0x100 into 00. One byte 01 at
  // address 0 sums to 2 and gives FE.
  std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

}  // namespace

TextLines IntelHexLines(const std::vector<std::uint8_t>& bytes, bool segmentRecord) {
  TextLines lines;
  if (segmentRecord) lines.push_back(":020000020000FC");
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    lines.push_back(Record(at, bytes.data() + at, std::min<std::size_t>(16, bytes.size() - at)));
  }
  lines.push_back(":00000001FF");
  return lines;
}

std::string IntelHexText(const std::vector<std::uint8_t>& bytes, bool segmentRecord) {
  std::string text;
  for (const auto& line : IntelHexLines(bytes, segmentRecord)) text += line + "\r\n";
  return text;
}
