/*
 * Checks how StrToInt turns text into a 32-bit value and how the errors for bad configuration
 * input are worded. Two tables carry most of the work: accepted texts with their values, and
 * rejected texts, each of which must throw a ConversionError that quotes it unchanged. The
 * remaining tests pass results through ToByte and pin the exact messages, including the shortening
 * of very long values.
 */
#include "image/strtoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/textfile.h"

namespace {

struct Valid {
  std::string text;
  std::int32_t value;
};

TEST(StrToInt, AcceptedForms) {
  // Decimal input has to fit the signed range, but hexadecimal input may fill all 32 bits and is
  // read as two's complement: $80000000 gives INT32_MIN, while decimal 2147483648 is among the
  // rejected texts below.
  const std::vector<Valid> cases = {
      {"0", 0},
      {"123", 123},
      {"+5", 5},
      {"-5", -5},
      {"-0", 0},
      {"007", 7},
      {"   42", 42},
      {"\t 7", 7},
      {" -1", -1},
      {"2147483647", 2147483647},
      {"+2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-000002147483648", INT32_MIN},
      {"$10", 16},
      {"$ff", 255},
      {"$FF", 255},
      {"$aBcD", 0xABCD},
      {"x1A", 26},
      {"X1a", 26},
      {"0x10", 16},
      {"0X10", 16},
      {"$0", 0},
      {"0x0", 0},
      {" $1F", 31},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"0xFFFFFFFE", -2},
      {"$000000001", 1},  // leading zeros are not significant digits
      {"0x00000000FFFFFFFF", -1},
      {"9600", 9600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    EXPECT_EQ(StrToInt(c.text), c.value);
  }
}

TEST(StrToInt, RejectedTextsNameThemselvesExactlyInTheError) {
  const std::vector<std::string> cases = {
      "",
      " ",
      "\t",
      "abc",
      "12a",
      "12 ",  // nothing after the digits, not even a blank
      " 12 ",
      "1 2",
      "12\r",
      "+",
      "-",
      "+-1",
      "--1",
      "- 1",
      "$",
      "x",
      "X",
      "0x",
      "0X",
      " $",
      "-$10",  // no sign before a hexadecimal prefix
      "+$10",
      "-0x10",
      "-x10",
      "$-1",
      "$+1",
      "$G",
      "$1 ",
      "0x1G",
      "00x10",
      "$$1",
      "0b101",
      "1.0",
      "1e3",
      "2147483648",
      "-2147483649",
      "99999999999999999999999",
      "$100000000",  // nine significant digits
      "0x123456789",
      "\xb2",  // an 8-bit digit-like character
      "1\xb2",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE("text '" + text + "'");
    try {
      const std::int32_t value = StrToInt(text);
      // Reached only when nothing was thrown. ADD_FAILURE does not leave the loop, so one wrongly
      // accepted text does not hide the cases after it.
      ADD_FAILURE() << "converted to " << value;
    } catch (const ConversionError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST(StrToInt, ByteValuesKeepTheLow8Bits) {
  // 300 is 0x12C, and its low byte 0x2C is 44. In the last case 0x80000000 has a low byte of 0.
  EXPECT_EQ(ToByte(StrToInt("300")), 44);
  EXPECT_EQ(ToByte(StrToInt("-1")), 255);
  EXPECT_EQ(ToByte(StrToInt("256")), 0);
  EXPECT_EQ(ToByte(StrToInt("$1FF")), 255);
  EXPECT_EQ(ToByte(StrToInt("-2147483648")), 0);
}

TEST(ConfigErrors, MessageTexts) {
  EXPECT_EQ(std::string(FileOpenError("config.cfg").what()), "Cannot open file config.cfg");
  EXPECT_EQ(std::string(ConversionError(" 12x").what()), "' 12x' is not a valid integer value");
  EXPECT_EQ(std::string(ConversionError("").what()), "'' is not a valid integer value");
}

// A 60 MB line must not become a 60 MB message: 80 characters of it are quoted.
TEST(ConfigErrors, AHugeValueIsQuotedInPart) {
  // A text of exactly MaxQuotedLength characters is still quoted whole. One more brings the dots,
  // which do not count towards the limit: the 8 is dropped and all the sevens stay.
  const std::string exact(MaxQuotedLength, '7');
  EXPECT_EQ(Quoted(exact), "'" + exact + "'");
  EXPECT_EQ(Quoted(exact + "8"), "'" + exact + "...'");
  EXPECT_EQ(std::string(ConversionError(std::string(10'000'000, '1') + "x").what()),
            "'" + std::string(80, '1') + "...' is not a valid integer value");
}

}  // namespace
