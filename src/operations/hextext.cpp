/*
 * Formats a number for messages; even sixteen digits fit the buffer.
 */
#include "operations/hextext.h"

#include <cstdio>

std::string HexText(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(value));
  return text;
}
