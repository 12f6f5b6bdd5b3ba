#include "image/blockchecksum.h"

BlockChecksum::BlockChecksum(const std::uint8_t* data, std::size_t count) {
  // The sum may wrap past 32 bits for huge blocks; only its low 16 bits matter.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sum += data[i];
  }
  word_ = (0x10000u - (sum & 0xFFFFu)) & 0xFFFFu;
}

BlockChecksum BlockChecksum::FromBytes(std::uint8_t low, std::uint8_t high) {
  BlockChecksum checksum;
  checksum.word_ = static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 8);
  return checksum;
}
