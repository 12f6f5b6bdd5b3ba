// Feeds arbitrary bytes to the S-record, ELF and binary readers: they must never crash or
// read outside the input, a refusal always says why, and an image never reaches past
// the 16 MB limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/sourceimage.h"
#include "image/sourcereaders.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckData(const SourceData& data) {
  if (!data.Image) {
    Check(!data.Problem.empty());
    return;
  }
  Check(data.Image->Length() != 0);
  Check(data.Image->Length() <= MaxSourceImage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const SourceFormat format :
       {SourceFormat::SRecord, SourceFormat::Elf, SourceFormat::Binary}) {
    const SourceImage source = ReadSourceImage(bytes, format);
    CheckData(source.Flash);
    CheckData(source.Eeprom);
  }
  return 0;
}
