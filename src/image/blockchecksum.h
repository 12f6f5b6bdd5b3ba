#pragma once

#include <cstddef>
#include <cstdint>

// The 16-bit checksum that closes every data block on the line: the two's
// complement of the byte sum, so that data bytes plus checksum add up to 0 mod 65536.
class BlockChecksum {
 public:
  BlockChecksum() = default;
  // Computes the checksum of count bytes at data.
  BlockChecksum(const std::uint8_t* data, std::size_t count);
  // The value as received: low byte first on the line, then high byte.
  static BlockChecksum FromBytes(std::uint8_t low, std::uint8_t high);

  std::uint32_t Value() const { return word_; }
  std::uint8_t Low() const { return static_cast<std::uint8_t>(word_ & 0xFF); }
  std::uint8_t High() const { return static_cast<std::uint8_t>((word_ >> 8) & 0xFF); }

  bool operator==(const BlockChecksum& other) const { return word_ == other.word_; }
  bool operator!=(const BlockChecksum& other) const { return word_ != other.word_; }

 private:
  std::uint32_t word_ = 0;
};
