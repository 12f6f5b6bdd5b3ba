/*
 * Sums a block's bytes and negates the sum: 0x01 and 0x02 give 0xFFFD.
 */
#include "sim/loaderchecksum.h"

std::uint16_t LoaderChecksum(const std::uint8_t* data, std::size_t count) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += data[i];
  return static_cast<std::uint16_t>((0x10000u - (sum & 0xFFFFu)) & 0xFFFFu);
}
