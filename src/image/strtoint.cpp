/*
 * Turns the text of one integer into a 32-bit signed value. StrToInt skips leading blanks and
 * picks the base from the prefix; the chosen parser must then consume the rest of the text and
 * answers nullopt on a fault, which StrToInt turns into a ConversionError carrying the untrimmed
 * text.
 */
#include "image/strtoint.h"

#include <cstdint>
#include <optional>
#include <string>

#include "image/hexdigit.h"

namespace {

constexpr std::uint64_t LargestHex = 0xFFFFFFFFu;
// One more than LargestPositive, because the magnitude is gathered before the sign is applied.
constexpr std::uint64_t LargestNegative = 2147483648u;
constexpr std::uint64_t LargestPositive = 2147483647u;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Hexadecimal digits from pos to the end; leading zeros do not count towards the 8 digits.
std::optional<std::int32_t> ParseHex(const std::string& text, std::size_t pos) {
  if (pos == text.size()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = HexDigitValue(text[pos]);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so value is at most 0xFFFFFFFF before the next step and the 64-bit
    // product cannot overflow.
    if (value > LargestHex) {
      return std::nullopt;
    }
  }
  // 80000000 and up wrap to negative values, as a 32-bit word read as signed.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Needs pos < text.size(), which StrToInt's test for a blank text ensures, as text[pos] is read
// for the sign.
std::optional<std::int32_t> ParseDecimal(const std::string& text, std::size_t pos) {
  const bool negative = text[pos] == '-';
  if (negative || text[pos] == '+') {
    ++pos;
  }
  if (pos == text.size()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
    if (value > LargestNegative) {
      return std::nullopt;
    }
  }
  if (negative) {
    // Negated in 64 bits, since 2147483648 does not fit a positive int32_t: "-2147483648" gives
    // the minimum.
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  }
  // Only 2147483648 without a minus is refused here; the loop has already refused anything larger.
  if (value > LargestPositive) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

bool IsHexMark(char c) { return c == 'x' || c == 'X'; }

}  // namespace

std::string Quoted(const std::string& text) {
  if (text.size() <= MaxQuotedLength) return "'" + text + "'";
  return "'" + text.substr(0, MaxQuotedLength) + "...'";
}

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error(Quoted(text) + " is not a valid integer value") {}

std::int32_t StrToInt(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) {
    ++pos;
  }
  std::optional<std::int32_t> value;
  if (pos == text.size()) {
    value = std::nullopt;
  } else if (text[pos] == '$' || IsHexMark(text[pos])) {
    value = ParseHex(text, pos + 1);
  } else if (text[pos] == '0' && pos + 1 < text.size() && IsHexMark(text[pos + 1])) {
    value = ParseHex(text, pos + 2);
  } else {
    value = ParseDecimal(text, pos);
  }
  if (!value) {
    throw ConversionError(text);
  }
  return *value;
}
