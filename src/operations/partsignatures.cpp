/*
 * Finds the signature of an ATmega part from its name, using a constant table whose rows pack the
 * names that share a signature into one string. PartSignature has PartNames unpack each row and
 * compares the full names without regard to letter case. PartTable hands out the rows with their
 * names still packed, so a caller who wants single names passes them through PartNames.
 */
#include "operations/partsignatures.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// One signature can stand for several parts, so a signature alone does not tell ATmega168 from
// ATmega168A; both are 0x1E9406. Names that look close can still have different ones: ATmega328 is
// 0x1E9514, ATmega328P is 0x1E950F.
struct PartRow {
  std::uint32_t Signature;
  const char* Names;  // "ATmega48/48A": the first name, then the others' tails after "ATmega"
};

// The rows of tools/atmega-models.tsv (a test keeps them alike).
constexpr std::array<PartRow, 76> Parts{{
    {0x1E9205, "ATmega48/48A"},
    {0x1E920A, "ATmega48P/48PA"},
    {0x1E9210, "ATmega48PB"},
    {0x1E9306, "ATmega8515"},
    {0x1E9307, "ATmega8/8A"},
    {0x1E9308, "ATmega8535"},
    {0x1E930A, "ATmega88/88A"},
    {0x1E930F, "ATmega88P/88PA"},
    {0x1E9316, "ATmega88PB"},
    {0x1E9389, "ATmega8U2"},
    {0x1E9401, "ATmega161"},
    {0x1E9402, "ATmega163"},
    {0x1E9403, "ATmega16/16A"},
    {0x1E9404, "ATmega162"},
    {0x1E9405, "ATmega165/169/169A/169P/169PA"},
    {0x1E9406, "ATmega168/168A"},
    {0x1E9407, "ATmega165P/165PA"},
    {0x1E940A, "ATmega164A/164PA"},
    {0x1E940B, "ATmega168P/168PA"},
    {0x1E940C, "ATmega16HVA"},
    {0x1E940D, "ATmega16HVB/16HVBREVB"},
    {0x1E940E, "ATmega16HVA2"},
    {0x1E940F, "ATmega164P"},
    {0x1E9410, "ATmega165A"},
    {0x1E9415, "ATmega168PB"},
    {0x1E9484, "ATmega16M1"},
    {0x1E9488, "ATmega16U4"},
    {0x1E9489, "ATmega16U2"},
    {0x1E9501, "ATmega323"},
    {0x1E9502, "ATmega32/32A"},
    {0x1E9503, "ATmega329/329A/329PA"},
    {0x1E9504, "ATmega3290/3290A"},
    {0x1E9505, "ATmega325/325A/325P"},
    {0x1E9506, "ATmega3250/3250A/3250P"},
    {0x1E9507, "ATmega406"},
    {0x1E9508, "ATmega324P"},
    {0x1E950B, "ATmega329P"},
    {0x1E950C, "ATmega3290PA"},
    {0x1E950D, "ATmega325PA"},
    {0x1E950E, "ATmega3250PA"},
    {0x1E950F, "ATmega328P"},
    {0x1E9510, "ATmega32HVB"},
    {0x1E9511, "ATmega324PA"},
    {0x1E9514, "ATmega328"},
    {0x1E9515, "ATmega324A"},
    {0x1E9584, "ATmega32M1"},
    {0x1E9586, "ATmega32C1"},
    {0x1E9587, "ATmega32U4"},
    {0x1E9588, "ATmega32U6"},
    {0x1E958A, "ATmega32U2"},
    {0x1E9602, "ATmega64/64A"},
    {0x1E9603, "ATmega649/649A"},
    {0x1E9604, "ATmega6490/6490A/6490P"},
    {0x1E9605, "ATmega645/645A/645P"},
    {0x1E9606, "ATmega6450/6450A/6450P"},
    {0x1E9608, "ATmega640"},
    {0x1E9609, "ATmega644/644A"},
    {0x1E960A, "ATmega644P/644PA"},
    {0x1E960B, "ATmega649P"},
    {0x1E9610, "ATmega64HVE/64HVE2"},
    {0x1E9684, "ATmega64M1"},
    {0x1E9686, "ATmega64C1"},
    {0x1E9702, "ATmega128/128A"},
    {0x1E9703, "ATmega1280"},
    {0x1E9704, "ATmega1281"},
    {0x1E9705, "ATmega1284P"},
    {0x1E9706, "ATmega1284"},
    {0x1E9801, "ATmega2560"},
    {0x1E9802, "ATmega2561"},
    {0x1EA602, "ATmega64RFR2"},
    {0x1EA603, "ATmega644RFR2"},
    {0x1EA701, "ATmega128RFA1"},
    {0x1EA702, "ATmega128RFR2"},
    {0x1EA703, "ATmega1284RFR2"},
    {0x1EA802, "ATmega256RFR2"},
    {0x1EA803, "ATmega2564RFR2"},
}};

std::string Lower(const std::string& text) {
  std::string lower = text;
  // The character is taken as unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

// Splits at each slash and puts the family name back: "ATmega48P/48PA" gives "ATmega48P" and
// "ATmega48PA". An empty string gives one empty name.
std::vector<std::string> PartNames(const std::string& names) {
  std::vector<std::string> parts;
  const std::string family = "ATmega";
  std::size_t start = 0;
  while (start <= names.size()) {
    // Without a further slash, find returns npos and min turns it into the end of the string. The
    // start then becomes size + 1, which ends the loop.
    const std::size_t end = std::min(names.find('/', start), names.size());
    const std::string name = names.substr(start, end - start);
    // The first name is taken as it stands, and a later one that already begins with the family
    // name is not prefixed twice.
    parts.push_back(parts.empty() || name.rfind(family, 0) == 0 ? name : family + name);
    start = end + 1;
  }
  return parts;
}

// The whole name must match: "atmega48a" is found through the row "ATmega48/48A", but "48A" alone
// or the packed text itself is not. An unknown or empty name gives nullopt.
std::optional<std::uint32_t> PartSignature(const std::string& part) {
  const std::string wanted = Lower(part);
  for (const PartRow& row : Parts) {
    for (const std::string& name : PartNames(row.Names)) {
      if (Lower(name) == wanted) return row.Signature;
    }
  }
  return std::nullopt;
}

// Builds a fresh copy on each call, in the order of the rows, which ascend by signature.
std::vector<std::pair<std::uint32_t, std::string>> PartTable() {
  std::vector<std::pair<std::uint32_t, std::string>> table;
  for (const PartRow& row : Parts) table.emplace_back(row.Signature, row.Names);
  return table;
}
