// Feeds arbitrary file bytes to the Intel HEX path a source file takes (byte-order mark,
// line ends, LoadHex) and compares the outcome with a reference decoder written here,
// record by record, from the format's rules: the same files accepted, the same line
// named when one is refused, the same byte at every address. A loaded image must also
// survive SaveHex and LoadHex unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/datacontainer.h"
#include "image/sourceimage.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint64_t Limit = 16u * 1024u * 1024u;

// What the reference makes of a file: the bytes it sets, or the line that fails it (0
// when the fault is the file's as a whole: no end record, no data).
struct Reference {
  bool Accepted = false;
  std::size_t FailedLine = 0;
  std::vector<std::uint8_t> Image;  // index = address; 0xFF where nothing is set
  bool FlashMarked = false;
};

// Lines as a text editor sees them: CR LF, LF or CR end one; a UTF-8 byte-order mark
// at the very start is no text.
std::vector<std::string> Lines(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

int Nibble(char c) {
  const std::string digits = "0123456789ABCDEF";
  const std::size_t at = digits.find(static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// The bytes of ":" + pairs of digits; none when a character is no digit or a pair is
// cut. Blanks, and after an end record Ctrl-Z, may follow the record.
std::optional<std::vector<std::uint8_t>> RecordBytes(const std::string& line) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 1;
  while (at + 1 < line.size() && Nibble(line[at]) >= 0 && Nibble(line[at + 1]) >= 0) {
    bytes.push_back(static_cast<std::uint8_t>(Nibble(line[at]) * 16 + Nibble(line[at + 1])));
    at += 2;
    if (bytes.size() == 5u + bytes[0]) break;
  }
  if (bytes.empty() || bytes.size() != 5u + bytes[0]) return std::nullopt;
  const bool end = bytes[3] == 1;
  for (; at < line.size(); ++at) {
    if (line[at] != ' ' && line[at] != '\t' && !(end && line[at] == '\x1A')) return std::nullopt;
  }
  return bytes;
}

Reference Decode(const std::string& text) {
  Reference result;
  const std::vector<std::string> lines = Lines(text);
  result.FlashMarked = !lines.empty() && lines[0] == ":020000020000FC";
  std::uint64_t base = 0;
  std::uint64_t highest = 0;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> stores;
  const auto fail = [&](std::size_t line) {
    result.FailedLine = line;
    return result;
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.find('\0') != std::string::npos) return fail(n + 1);
    if (!line.empty() && line[0] == ';') continue;
    if (line.empty() || line[0] != ':') return fail(n + 1);
    const auto bytes = RecordBytes(line);
    if (!bytes) return fail(n + 1);
    unsigned sum = 0;
    for (const std::uint8_t b : *bytes) sum += b;
    if (sum % 256 != 0) return fail(n + 1);
    const std::uint8_t count = (*bytes)[0];
    const std::uint64_t address = (*bytes)[1] * 256u + (*bytes)[2];
    switch ((*bytes)[3]) {
      case 0:
        if (base + address + count > Limit) return fail(n + 1);
        for (std::uint8_t j = 0; j < count; ++j)
          stores.emplace_back(base + address + j, (*bytes)[4 + j]);
        if (count != 0) highest = std::max(highest, base + address + count);
        break;
      case 1:
        if (count != 0) return fail(n + 1);
        if (highest == 0) return result;
        result.Accepted = true;
        result.Image.assign(highest, 0xFF);
        for (const auto& [at, value] : stores) result.Image[at] = value;
        return result;
      case 2:
      case 4:
        if (count != 2) return fail(n + 1);
        base = ((*bytes)[4] * 256u + (*bytes)[5]) * ((*bytes)[3] == 2 ? 16u : 65536u);
        break;
      case 3:
      case 5:
        break;
      default:
        return fail(n + 1);
    }
  }
  return result;  // no end record
}

// Round trips write one line per 16 bytes: keep them to images that stay quick.
constexpr std::uint32_t RoundTripLimit = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const SourceImage source = ReadSourceImage(bytes, SourceFormat::IntelHex);
  const Reference reference = Decode(bytes);
  Check(source.FlashMarked == reference.FlashMarked);
  Check(source.Flash.Image == source.Eeprom.Image);
  Check((source.Flash.Image != nullptr) == reference.Accepted);
  if (!source.Flash.Image) {
    // A refused file always says why, and names the line the reference found at fault.
    const std::string& problem = source.Flash.Problem;
    Check(!problem.empty());
    if (bytes.empty()) return 0;
    const std::string line = "Line " + std::to_string(reference.FailedLine) + ": ";
    Check(reference.FailedLine == 0 ? problem.rfind("Line ", 0) != 0 : problem.rfind(line, 0) == 0);
    return 0;
  }
  const DataContainer& image = *source.Flash.Image;
  Check(image.Length() == reference.Image.size());
  Check(image.Length() <= image.Capacity());
  for (std::uint32_t at = 0; at < image.Length(); ++at) Check(image[at] == reference.Image[at]);
  if (image.Length() > RoundTripLimit) return 0;
  TextLines saved;
  image.SaveHex(saved);
  DataContainer again(64);
  Check(again.LoadHex(saved));
  Check(again.Length() == (image.Length() + 15) / 16 * 16);
  Check(!image.Differs(again));
  return 0;
}
