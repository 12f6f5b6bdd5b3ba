#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// length bytes of a repeatable pseudo-random pattern: it differs from page to page and
// from seed to seed, so that a page sent twice or to the wrong place shows.
std::vector<std::uint8_t> Pattern(std::size_t length, std::uint8_t seed = 1);
