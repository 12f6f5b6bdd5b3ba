/*
 * Finds values in name=value lines by scanning from the top at each call, with names compared in a
 * letter case folded for ASCII alone; nothing is indexed or cached, so the first of several
 * duplicate lines wins.
 */
#include "image/namevalue.h"

#include <algorithm>
#include <cstddef>

namespace {

// Independent of the locale, unlike std::tolower; bytes outside A to Z pass unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string LineName(const std::string& line) {
  const std::size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

std::optional<std::string> FindValue(const TextLines& lines, const std::string& key) {
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    // Comparing lengths first skips the substring for most mismatches, and also rejects a line
    // without "=", because npos equals no real key size.
    if (equals == key.size() && EqualIgnoringCase(line.substr(0, equals), key)) {
      // Splits at the first "=" only: for the key A, the line "a=b=c" gives "b=c".
      return line.substr(equals + 1);
    }
  }
  return std::nullopt;
}

std::string LookupValue(const TextLines& lines, const std::string& key) {
  // Merges a missing key with an empty value; callers that must tell them apart use FindValue.
  return FindValue(lines, key).value_or(std::string());
}

std::string FoldedKey(const std::string& key) {
  std::string folded = key;
  std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
  return folded;
}
