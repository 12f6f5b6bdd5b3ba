/*
 * Builds the names of temporary files and recognises them again by length, prefix and suffix, so
 * both functions must keep to the same layout.
 */
#include "platform/tempname.h"

#include <cstdint>
#include <random>

namespace {

constexpr int RandomLetters = 6;
constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// Without the closing zero byte: 36.
constexpr unsigned LetterCount = sizeof Letters - 1;

}  // namespace

std::string RandomTempName(const std::string& prefix) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string name = prefix;
  auto bits = static_cast<std::uint32_t>(random());
  // Takes base-36 digits from the low end: 37 gives 1, 1, 0, 0, 0, 0, so "bbaaaa". Six digits have
  // about 2.2 billion values, which 32 bits cover.
  for (int i = 0; i < RandomLetters; ++i, bits /= LetterCount) name += Letters[bits % LetterCount];
  return name + TempSuffix;
}

bool IsTempName(const std::string& name, const std::string& prefix) {
  const std::size_t length = prefix.size() + RandomLetters + sizeof TempSuffix - 1;
  return name.size() == length && name.starts_with(prefix) && name.ends_with(TempSuffix);
}
