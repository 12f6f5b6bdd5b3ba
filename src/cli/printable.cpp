/*
 * Copies a text byte by byte and replaces control characters by visible escapes: byte 0x1B becomes
 * the four characters \x1B.
 */
#include "cli/printable.h"

#include <cstdio>

std::string Printable(const std::string& text) {
  constexpr unsigned char FirstPrintable = 0x20;
  constexpr unsigned char Delete = 0x7F;
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would compare as negative and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= FirstPrintable && byte != Delete) {
      shown += c;
      continue;
    }
    // Four characters and the terminating null.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}
