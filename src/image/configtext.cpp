/*
 * Splits text into lines and finds name=value entries in them. FindValue scans the lines from the
 * top, LookupValue reduces its answer to a plain string, and FoldedKey folds letters by the same
 * rule as that comparison. The exceptions build their messages here too.
 */
#include "image/configtext.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

// Folds A to Z only, whatever the locale, so other letters in a name must match byte for byte.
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

FileOpenError::FileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot open file " + path + (reason.empty() ? "" : " (" + reason + ")")) {
}

std::string Quoted(const std::string& text) {
  if (text.size() <= MaxQuotedLength) return "'" + text + "'";
  return "'" + text.substr(0, MaxQuotedLength) + "...'";
}

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error(Quoted(text) + " is not a valid integer value") {}

TextLines SplitLines(const std::string& text, NulCharacter nul) {
  // Without a NUL, find returns npos, the largest size, and min falls back to the whole text.
  const std::size_t end =
      nul == NulCharacter::EndsText ? std::min(text.find('\0'), text.size()) : text.size();
  TextLines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    // CR LF is one line end: without this skip "a\r\nb" would give an empty line between a and b.
    if (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n') {
      ++i;
    }
    start = i + 1;
  }
  // Only a last line without a line end is left: "a\n" gives one line, "a\n\n" gives two, the
  // second empty.
  if (start < end) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string LineName(const std::string& line) {
  const std::size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

std::optional<std::string> FindValue(const TextLines& lines, const std::string& key) {
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    // A line without "=" has npos here and cannot match. Blanks count as part of the name, so
    // "Port =1" is not found under "Port".
    if (equals == key.size() && EqualIgnoringCase(line.substr(0, equals), key)) {
      return line.substr(equals + 1);
    }
  }
  return std::nullopt;
}

std::string LookupValue(const TextLines& lines, const std::string& key) {
  return FindValue(lines, key).value_or(std::string());
}

std::string FoldedKey(const std::string& key) {
  std::string folded = key;
  std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
  return folded;
}
