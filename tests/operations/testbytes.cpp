#include "testbytes.h"

#include <cstdio>

Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes bytes(n);
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

namespace {
std::string Record(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  char text[32];
  std::uint32_t sum =
      static_cast<std::uint32_t>(count) + ((address >> 8) & 0xFF) + (address & 0xFF);
  std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(count),
                static_cast<unsigned>(address & 0xFFFF));
  std::string line = text;
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "%02X", data[i]);
    line += text;
    sum += data[i];
  }
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>((0x100 - (sum & 0xFF)) & 0xFF));
  return line + text;
}
}  // namespace

TextLines HexLines(const Bytes& data, bool segmentRecord) {
  TextLines lines;
  if (segmentRecord) lines.push_back(":020000020000FC");
  for (std::size_t at = 0; at < data.size(); at += 16) {
    lines.push_back(Record(static_cast<std::uint32_t>(at), data.data() + at,
                           std::min<std::size_t>(16, data.size() - at)));
  }
  lines.push_back(":00000001FF");
  return lines;
}

TextLines SavedHexLines(const Bytes& image) {
  Bytes filled = image;
  filled.resize((image.size() + 15) / 16 * 16, 0xFF);
  return HexLines(filled, false);
}

Bytes Frame(std::uint8_t address, std::uint8_t code, std::uint16_t parameter) {
  return {address, code, static_cast<std::uint8_t>(parameter >> 8),
          static_cast<std::uint8_t>(parameter & 0xFF)};
}

std::uint16_t Checksum16(const Bytes& data) {
  std::uint32_t sum = 0;
  for (auto b : data) sum += b;
  return static_cast<std::uint16_t>((0x10000 - (sum & 0xFFFF)) & 0xFFFF);
}

Bytes Block(const Bytes& data) {
  Bytes block = data;
  const std::uint16_t checksum = Checksum16(data);
  block.push_back(static_cast<std::uint8_t>(checksum & 0xFF));
  block.push_back(static_cast<std::uint8_t>(checksum >> 8));
  return block;
}

Bytes Erased(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0xFF);
  return bytes;
}
