/*
 * Compares the built-in part table with a tab-separated file, then checks lookup by name and the
 * splitting of a joined name.
 */
#include "operations/partsignatures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The table in the program is the device table of tools/, row for row.
TEST(PartSignatures, TheTableIsTheDeviceTable) {
  std::ifstream in(TARVELIN_TEST_DATA "/../../tools/atmega-models.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);  // the heading
  std::vector<std::pair<std::uint32_t, std::string>> rows;
  // Rows are kept in file order and compared as a vector, so a moved row fails as well as a
  // changed one. Columns after the second are ignored.
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string signature;
    std::string names;
    std::getline(fields, signature, '\t');
    std::getline(fields, names, '\t');
    // Base 16 accepts the signature with or without a 0x prefix; text that is no number throws and
    // fails the test.
    rows.emplace_back(static_cast<std::uint32_t>(std::stoul(signature, nullptr, 16)), names);
  }
  EXPECT_EQ(PartTable(), rows);
}

TEST(PartSignatures, APartIsFoundByAnyOfItsNamesInAnyLetterCase) {
  const struct {
    const char* part;
    std::optional<std::uint32_t> signature;
  } cases[] = {
      {"atmega328p", 0x1E950F},   {"ATmega328", 0x1E9514},   {"atmega48", 0x1E9205},
      {"atmega48a", 0x1E9205},    {"atmega6490p", 0x1E9604}, {"atmega2560", 0x1E9801},
      {"attiny85", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(PartSignature(c.part), c.signature);
  }
  // Later pieces carry only the number and suffix, so the leading letters of the first are put
  // before them: 6490A becomes ATmega6490A.
  EXPECT_EQ(PartNames("ATmega6490/6490A/6490P"),
            (std::vector<std::string>{"ATmega6490", "ATmega6490A", "ATmega6490P"}));
}

}  // namespace
