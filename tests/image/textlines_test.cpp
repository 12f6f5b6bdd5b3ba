/*
 * Runs SplitLines over a table of short texts to pin what ends a line, that blanks are kept, and
 * that a NUL ends the text.
 */
#include "image/textlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(SplitLines, LineEndsAreCrLfLfOrCrAndTheLastNeedsNone) {
  struct SplitCase {
    std::string text;
    TextLines lines;
  };
  // The s suffix keeps a NUL inside the string, where a plain literal would be cut short. In the
  // last case the CR has already ended the line, so the NUL right after it adds no empty one.
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},  // LF, then a lone CR
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"  x = y \t", {"  x = y \t"}},
      {"a\0b\nc"s, {"a"}},
      {"\0abc"s, {}},
      {"a\nb\0\nc"s, {"a", "b"}},
      {"a\r\0\nb"s, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "text of " << c.text.size() << " chars: " << testing::PrintToString(c.text));
    EXPECT_EQ(SplitLines(c.text), c.lines);
  }
}

}  // namespace
