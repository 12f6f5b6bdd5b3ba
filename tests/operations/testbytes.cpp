/*
 * Builds the HEX lines and wire bytes that the tests expect or send; Block appends the value of
 * Checksum16, low byte first.
 */
#include "testbytes.h"

#include <cstdio>

TextLines SavedHexLines(const Bytes& image, bool flash) {
  Bytes filled = image;
  // Rounds up to whole records: 300 bytes become 304, and an empty image stays empty.
  filled.resize((image.size() + 15) / 16 * 16, 0xFF);
  return IntelHexLines(filled, flash);
}

Bytes Frame(std::uint8_t address, std::uint8_t code, std::uint16_t parameter) {
  return {address, code, static_cast<std::uint8_t>(parameter >> 8),
          static_cast<std::uint8_t>(parameter & 0xFF)};
}

std::uint16_t Checksum16(const Bytes& data) {
  std::uint32_t sum = 0;
  for (auto b : data) sum += b;
  // The outer mask turns 0x10000, from a sum of zero, into 0.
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
  // Longer input is cut to size.
  bytes.resize(size, 0xFF);
  return bytes;
}
