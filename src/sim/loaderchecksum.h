#pragma once

#include <cstddef>
#include <cstdint>

// The device's block checksum: the 16-bit two's complement of the sum of the bytes,
// so that the bytes plus the checksum add up to 0 modulo 65536. 0 for no bytes.
std::uint16_t LoaderChecksum(const std::uint8_t* data, std::size_t count);
