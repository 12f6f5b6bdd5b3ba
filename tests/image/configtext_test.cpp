/*
 * Covers the way from the text of a configuration file to a value: SplitLines cuts the text into
 * lines, LineName takes the part before the equals sign, and FindValue and LookupValue search the
 * lines for a key. The remaining tests fix the wording of the error messages and the limit on how
 * much of a bad value they quote.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image/namevalue.h"
#include "image/strtoint.h"
#include "image/textfile.h"
#include "image/textlines.h"

namespace {

using namespace std::string_literals;

TEST(SplitLines, LineEndsAreCrLfLfOrCrAndTheLastNeedsNone) {
  struct SplitCase {
    std::string text;
    TextLines lines;
  };
  // A NUL ends the text, and what stands before it counts as a last line only if it holds
  // characters: "a\nb\0\nc" gives a and b, while "a\r\0\nb" gives a alone. The s suffix keeps the
  // characters behind the NUL in the string; a plain literal would be cut there.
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

// An empty result has two meanings, no equals sign or nothing before it. A search for the empty
// key therefore has to look for the sign itself, as the FindValue test with "a" and "=v" expects.
TEST(LineName, TextBeforeTheFirstEqualsSign) {
  EXPECT_EQ(LineName("Port=COM1"), "Port");
  EXPECT_EQ(LineName("a=b=c"), "a");
  EXPECT_EQ(LineName(" Board 1 =5"), " Board 1 ");
  EXPECT_EQ(LineName("no equals"), "");
  EXPECT_EQ(LineName("=x"), "");
  EXPECT_EQ(LineName(""), "");
}

TEST(LookupValue, FirstLineWhoseNameMatchesIgnoringCase) {
  struct LookupCase {
    TextLines lines;
    std::string key;
    std::string value;
  };
  const TextLines config = {"Port=/dev/ttyUSB0", "Baudrate=9600"};
  const std::vector<LookupCase> cases = {
      {config, "Port", "/dev/ttyUSB0"},
      {config, "port", "/dev/ttyUSB0"},
      {config, "PORT", "/dev/ttyUSB0"},
      {config, "BAUDRATE", "9600"},
      {config, "Baud", ""},
      {config, "", ""},
      {{"Port =x"}, "Port", ""},  // names are not trimmed
      {{"Port =x"}, "port ", "x"},
      {{"a=b=c"}, "a", "b=c"},
      {{"key=value  "}, "key", "value  "},  // trailing blanks stay
      {{"key= value"}, "key", " value"},
      {{"key="}, "key", ""},
      {{"x", "", "key=1", "KEY=2"}, "Key", "1"},
      {{"key", "key=2"}, "key", "2"},  // a line without "=" takes no part
      {{"nokey"}, "nokey", ""},
      {{"", "=v"}, "", "v"},
      {{"\xc4"
        "b=1"},
       "\xe4"
       "B",
       ""},  // letter case is folded for ASCII letters only
      {{"\xc4"
        "b=1"},
       "\xc4"
       "B",
       "1"},
      {{}, "Port", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(c.key) << " in "
                                    << testing::PrintToString(c.lines));
    EXPECT_EQ(LookupValue(c.lines, c.key), c.value);
  }
}

// LookupValue gives an empty string in both situations; only the optional keeps them apart.
TEST(FindValue, TellsAMissingKeyFromAnEmptyValue) {
  EXPECT_EQ(FindValue({"Port="}, "port"), std::optional<std::string>(""));
  EXPECT_EQ(FindValue({"Port =x", "Portx=y", "Port"}, "Port"), std::nullopt);
  EXPECT_EQ(FindValue({"a", "=v"}, ""), std::optional<std::string>("v"));
}

TEST(ConfigErrors, MessageTexts) {
  EXPECT_EQ(std::string(FileOpenError("config.cfg").what()), "Cannot open file config.cfg");
  EXPECT_EQ(std::string(ConversionError(" 12x").what()), "' 12x' is not a valid integer value");
  EXPECT_EQ(std::string(ConversionError("").what()), "'' is not a valid integer value");
}

// A 60 MB line must not become a 60 MB message: 80 characters of it are quoted.
TEST(ConfigErrors, AHugeValueIsQuotedInPart) {
  // A value of exactly the limit is quoted whole; one character more, and the dots replace the
  // rest.
  const std::string exact(MaxQuotedLength, '7');
  EXPECT_EQ(Quoted(exact), "'" + exact + "'");
  EXPECT_EQ(Quoted(exact + "8"), "'" + exact + "...'");
  // The literal 80 holds MaxQuotedLength to that number, which the checks above would not notice
  // changing.
  EXPECT_EQ(std::string(ConversionError(std::string(10'000'000, '1') + "x").what()),
            "'" + std::string(80, '1') + "...' is not a valid integer value");
}

}  // namespace
