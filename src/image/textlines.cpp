/*
 * Cuts text into lines in one pass, copying the stretch from start up to each line end.
 */
#include "image/textlines.h"

#include <algorithm>
#include <cstddef>

TextLines SplitLines(const std::string& text, NulCharacter nul) {
  // Without a NUL, find gives npos, which min turns into the text's size.
  const std::size_t end =
      nul == NulCharacter::EndsText ? std::min(text.find('\0'), text.size()) : text.size();
  TextLines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n') {
      ++i;
    }
    start = i + 1;
  }
  if (start < end) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}
