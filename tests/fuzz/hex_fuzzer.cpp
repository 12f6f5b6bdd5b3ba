// Feeds arbitrary text to LoadHex: it must never crash or read outside a buffer, a failed
// load must leave length 0 and say why, and a loaded image must survive SaveHex and LoadHex
// unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/datacontainer.h"

namespace {

// Splits at LF only, so that CR, NUL and every other byte reach the reader inside a line.
TextLines RawLines(const std::uint8_t* data, std::size_t size) {
  TextLines lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Round trips write one line per 16 bytes: keep them to images that stay quick.
constexpr std::uint32_t RoundTripLimit = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DataContainer image(64);
  std::string problem;
  const bool loaded = image.LoadHex(RawLines(data, size), &problem);
  Check(loaded == (image.Length() != 0));
  // A refused file always says why.
  Check(loaded || !problem.empty());
  Check(image.Length() <= image.Capacity());
  Check(image.Length() <= DataContainer::MaxHexImage);
  if (!loaded || image.Length() > RoundTripLimit) {
    return 0;
  }
  TextLines saved;
  image.SaveHex(saved);
  DataContainer again(64);
  Check(again.LoadHex(saved));
  Check(again.Length() == (image.Length() + 15) / 16 * 16);
  Check(!image.Differs(again));
  Check(image.Page(1, 128).Length() == 128);
  return 0;
}
