// Feeds arbitrary text to the configuration reader: line splitting, key lookup and the
// integer conversion must never crash, and what converts must convert back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/configtext.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Lookups scan all lines for each key: keep the keys to the first lines.
constexpr std::size_t LookupLines = 64;

void CheckConversion(const std::string& text) {
  std::int32_t value = 0;
  try {
    value = StrToInt(text);
  } catch (const ConversionError& error) {
    Check(std::string(error.what()) == Quoted(text) + " is not a valid integer value");
    return;
  }
  Check(StrToInt(std::to_string(value)) == value);
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  Check(StrToInt(hex) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TextLines lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    Check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    CheckConversion(line);
    if (i < LookupLines) {
      const std::string name = LineName(line);
      const std::string value = LookupValue(lines, name);
      if (line.find('=') != std::string::npos) {
        Check(value.size() < text.size());
      }
      CheckConversion(value);
    }
  }
  return 0;
}
