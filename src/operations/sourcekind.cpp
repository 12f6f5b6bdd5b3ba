/*
 * Judges from a file's name or its image's flash mark whether a write is aimed at the wrong
 * memory, and words the question.
 */
#include "operations/sourcekind.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {
constexpr std::string_view EepromExtension = ".eep";
}  // namespace

bool NamedAsEepromFile(const std::string& path) {
  // A shorter name would make the subtraction below wrap around.
  if (path.size() < EepromExtension.size()) return false;
  const std::string_view end = std::string_view(path).substr(path.size() - EepromExtension.size());
  // Only the path's side is lowered; the cast keeps negative chars out of tolower.
  return std::equal(end.begin(), end.end(), EepromExtension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

bool PointsAtOtherMemory(bool flash, const std::string& name, const SourceImage& source) {
  return flash ? NamedAsEepromFile(name) : source.FlashMarked;
}

std::string OtherMemoryWarning(bool flash) {
  return std::string("Possibly the source file contains data\n which aren't             the ") +
         (flash ? "Flash" : "EEPROM") + " data.\n Do you want to continue?";
}
