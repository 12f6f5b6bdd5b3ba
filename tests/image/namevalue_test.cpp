/*
 * Checks the lookup of values in "name=value" lines, where the first equals sign divides the two
 * and blanks on either side count as text. LookupValue and FindValue take the first line whose
 * name matches, whatever the case of its ASCII letters. LookupValue answers "" for a missing key
 * as well as for an empty value; FindValue keeps the two apart with nullopt.
 */
#include "image/namevalue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(LineName, TextBeforeTheFirstEqualsSign) {
  EXPECT_EQ(LineName("Port=COM1"), "Port");
  EXPECT_EQ(LineName("a=b=c"), "a");
  EXPECT_EQ(LineName(" Board 1 =5"), " Board 1 ");
  EXPECT_EQ(LineName("no equals"), "");
  // An empty name gives the same result as a line without an equals sign, so LineName alone cannot
  // tell them apart.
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

TEST(FindValue, TellsAMissingKeyFromAnEmptyValue) {
  EXPECT_EQ(FindValue({"Port="}, "port"), std::optional<std::string>(""));
  EXPECT_EQ(FindValue({"Port =x", "Portx=y", "Port"}, "Port"), std::nullopt);
  // The line "a" must be passed over although LineName gives "" for it too; matching on the name
  // alone would stop there and never reach "=v".
  EXPECT_EQ(FindValue({"a", "=v"}, ""), std::optional<std::string>("v"));
}

}  // namespace
