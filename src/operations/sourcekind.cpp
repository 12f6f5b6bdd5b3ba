#include "operations/sourcekind.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {
constexpr std::string_view EepromExtension = ".eep";
}  // namespace

bool NamedAsEepromFile(const std::string& path) {
  if (path.size() < EepromExtension.size()) return false;
  const std::string_view end = std::string_view(path).substr(path.size() - EepromExtension.size());
  return std::equal(end.begin(), end.end(), EepromExtension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}
