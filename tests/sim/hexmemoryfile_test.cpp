#include "sim/hexmemoryfile.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexMemoryFile, RecordsFillTheMemory) {
  Bytes memory;
  std::string error;
  // Blank lines and blanks around a record are skipped; nothing after the end record is read.
  ASSERT_TRUE(ParseHexMemory({":020000000102FB", "", "  :020000040000FA  ", ":01000600EE0B",
                              ":00000001FF", "garbage after the end"},
                             8, memory, error))
      << error;
  EXPECT_EQ(memory, (Bytes{0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF}));
}

TEST(HexMemoryFile, Refusals) {
  struct Case {
    const char* record;
    const char* reason;
  };
  const Case cases[] = {
      {"020000000102FB", "line 1: not an Intel HEX record"},
      {":0200000001FC", "line 1: not an Intel HEX record"},    // shorter than its count
      {":02000000010G0B", "line 1: not an Intel HEX record"},  // not a hex digit
      {":020000000102FC", "line 1: record checksum error"},
      {":020007000102F4", "line 1: data beyond the end of the memory (8 bytes)"},
      {":020000040001F9", ""},  // a base beyond the memory is fine while nothing lands there
      {":0100000601F8", "line 1: unknown record type"},
      {":03000004000000F9", "line 1: address record of wrong length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Bytes memory;
    std::string error;
    const bool ok = ParseHexMemory({c.record}, 8, memory, error);
    EXPECT_EQ(ok, std::string(c.reason).empty());
    EXPECT_EQ(error, c.reason);
  }
}

}  // namespace
