// Feeds arbitrary bytes to the S-record, ELF and binary readers: they must never crash or
// read outside the input, a refusal always says why, and an image never reaches past
// the 16 MB limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/sourceformat.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

template <typename Read>
void Try(Read read) {
  try {
    const MemoryImage image = read();
    Check(!image.empty());
    Check(image.size() <= MaxSourceImage);
  } catch (const SourceFormatError& error) {
    Check(error.what()[0] != '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Try([&] { return ReadSRecordImage(bytes); });
  Try([&] { return ReadElfImage(bytes, MemoryKind::Flash); });
  Try([&] { return ReadElfImage(bytes, MemoryKind::Eeprom); });
  Try([&] { return ReadBinaryImage(bytes); });
  return 0;
}
