// Feeds arbitrary file bytes to the S-record, ELF and binary paths a source file takes and
// compares each outcome with a reference decoder written here from the formats' rules:
// the same files accepted, the same byte at every address, the same part named. Nothing
// may crash or read outside the input, and a refusal always says why.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/sourceimage.h"

namespace {

void Check(bool condition) {
  // abort rather than assert, so that the check also holds in builds with NDEBUG and the fuzzer
  // sees a failure as a crash.
  if (!condition) std::abort();
}

// The exclusive end of the addresses an image may hold: one byte at 0xFFFFFF still fits, two bytes
// there do not.
constexpr std::uint64_t Limit = 16u * 1024u * 1024u;

using Bytes = std::vector<std::uint8_t>;

// An image being built: a byte per address, 0xFF where nothing is set.
struct Image {
  Bytes Data;
  // Grows the image just to the end of the bytes put, filling any gap with 0xFF; where two puts
  // overlap, the later one wins. A count of zero succeeds at any address and leaves the size
  // alone. Callers pass values of at most 32 bits, so the 64-bit sum cannot wrap.
  bool Put(std::uint64_t address, const std::uint8_t* bytes, std::uint64_t count) {
    if (count == 0) return true;
    if (address + count > Limit) return false;
    if (Data.size() < address + count) Data.resize(address + count, 0xFF);
    std::copy(bytes, bytes + count, Data.begin() + static_cast<std::ptrdiff_t>(address));
    return true;
  }
};

void Compare(const SourceData& data, const std::optional<Bytes>& expected) {
  // Both sides must agree on whether there is an image before either is dereferenced.
  Check((data.Image != nullptr) == expected.has_value());
  if (!data.Image) {
    Check(!data.Problem.empty());
    return;
  }
  // With equal lengths the loop below stays inside both images and no trailing byte goes
  // uncompared.
  Check(data.Image->Length() == expected->size());
  for (std::uint32_t at = 0; at < data.Image->Length(); ++at)
    Check((*data.Image)[at] == (*expected)[at]);
}

// --- S-records: lines split at CR and LF; blank lines skipped; a Ctrl-Z ends the text.

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits the text first, then judges record by record: shape, count, checksum, address size, and
// last what the type means. One bad record refuses the whole text, even after good data.
std::optional<Bytes> SRecords(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // The last line may lack a line end. When the text does end in one, this adds an empty line,
  // which is skipped like the one between CR and LF.
  lines.push_back(line);
  // Address bytes by the digit after the S. S4 has no meaning and is refused; for S5 and S6 the
  // field holds a record count instead of an address.
  static const int AddressBytes[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
  Image image;
  bool data = false;
  std::uint32_t records = 0;
  for (const std::string& l : lines) {
    // The index of the record's last character, with trailing blanks and Ctrl-Z left out.
    const std::size_t end = l.find_last_not_of(" \t\x1A");
    if (end == std::string::npos) {
      if (l.find('\x1A') != std::string::npos) break;
      continue;
    }
    // The character at end is no Ctrl-Z itself, so this finds one only behind the record.
    const bool endsText = l.find('\x1A', end) != std::string::npos;
    if (l.size() < 4 || l[0] != 'S' || l[1] < '0' || l[1] > '9') return std::nullopt;
    Bytes bytes;
    for (std::size_t at = 2; at + 1 <= end; at += 2) {
      const int high = Nibble(l[at]);
      const int low = Nibble(l[at + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    // Only blanks and Ctrl-Z may follow the record, whose length its count gives.
    if (bytes.empty() || (end - 1) % 2 != 0 || bytes.size() != bytes[0] + 1u) return std::nullopt;
    for (std::size_t at = 2 + 2 * bytes.size(); at < l.size(); ++at)
      if (l[at] != ' ' && l[at] != '\t' && l[at] != '\x1A') return std::nullopt;
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    // The checksum is the complement of the sum of the bytes before it, so adding it too gives
    // 0xFF: S9030000FC has 03 + 00 + 00 + FC = FF.
    if (sum % 256 != 0xFF) return std::nullopt;
    const int type = l[1] - '0';
    const int size = AddressBytes[type];
    // Besides the count and checksum bytes the record must hold its full address. An S3 with count
    // 4 has 5 bytes, leaving 3 for an address of 4, and is refused.
    if (size < 0 || bytes[0] < 3 || bytes.size() - 2 < static_cast<std::size_t>(size))
      return std::nullopt;
    std::uint32_t address = 0;
    // The address is big-endian and starts at index 1, behind the count byte.
    for (int i = 0; i < size; ++i) address = address << 8 | bytes[1 + i];
    const std::size_t payload = bytes.size() - 2 - size;
    // An end record stops the reading, so later lines are not judged at all. Its own address is
    // not used.
    if (type >= 7) return data ? std::optional<Bytes>(image.Data) : std::nullopt;
    // The field has 16 bits, so the number of data records is compared modulo 65536: after 65537
    // of them an S5 must say 1.
    if (type == 5 && address != (records & 0xFFFF)) return std::nullopt;
    if (type == 6 && address != (records & 0xFFFFFF)) return std::nullopt;
    if (type >= 1 && type <= 3) {
      if (!image.Put(address, bytes.data() + 1 + size, payload)) return std::nullopt;
      // A record with an address but no payload counts for S5 and S6, yet does not make the text
      // hold data.
      data = data || payload != 0;
      ++records;
    }
    // Tested after the record has been used, since the Ctrl-Z stands behind it.
    if (endsText) break;
  }
  // A missing end record is accepted as long as some data came.
  if (!data) return std::nullopt;
  return image.Data;
}

// The text with each S-record line's count and checksum made right, so that mutations
// of addresses, types and count records reach the reader's later checks.
std::string Repaired(const std::string& text) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string out;
  std::size_t start = 0;
  // start may equal the size, which handles the empty line after a final line end; the step past
  // the end then stops the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t pairs = 0;
    while (2 + 2 * pairs + 1 < line.size() && Nibble(line[2 + 2 * pairs]) >= 0 &&
           Nibble(line[3 + 2 * pairs]) >= 0)
      ++pairs;
    // Two pairs are needed for a count and a checksum, and more than 256 would overflow the
    // one-byte count.
    if (line.size() >= 2 && line[0] == 'S' && pairs >= 2 && pairs <= 256) {
      const auto put = [&](std::size_t pair, unsigned value) {
        line[2 + 2 * pair] = Digits[(value >> 4) & 0xF];
        line[3 + 2 * pair] = Digits[value & 0xF];
      };
      // The count goes in first because the checksum covers it. For S1130000AA00 there are 5
      // pairs, so the count becomes 04, the sum AE and the checksum 51.
      put(0, static_cast<unsigned>(pairs - 1));
      unsigned sum = 0;
      for (std::size_t i = 0; i + 1 < pairs; ++i)
        sum += static_cast<unsigned>(Nibble(line[2 + 2 * i]) * 16 + Nibble(line[3 + 2 * i]));
      put(pairs - 1, ~sum & 0xFF);
    }
    out += line;
    // Each line end is copied as it was, so CR, LF and CRLF texts keep their form.
    if (end < text.size()) out += text[end];
    start = end + 1;
  }
  return out;
}

void CheckSRecords(const std::string& bytes) {
  const SourceImage srec = ReadSourceImage(bytes, SourceFormat::SRecord);
  Compare(srec.Flash, bytes.empty() ? std::nullopt : SRecords(bytes));
  // The format does not tell the memories apart, so both must refer to the same image, or both to
  // none.
  Check(srec.Flash.Image == srec.Eeprom.Image);
}

// --- ELF: 32-bit little-endian, machine 83 (AVR).

struct Elf {
  const std::string& bytes;
  bool Has(std::uint64_t at, std::uint64_t count) const {
    // Written as a subtraction so that a huge offset or count cannot wrap round; the first test
    // keeps the subtraction from going below zero.
    return at <= bytes.size() && count <= bytes.size() - at;
  }
  std::uint64_t Le(std::uint64_t at, int size) const {
    // An out-of-range read throws an int, which Guarded turns into a refusal, so the decoders need
    // no check at each field.
    if (!Has(at, static_cast<std::uint64_t>(size))) throw 0;
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
      value = value * 256 + static_cast<std::uint8_t>(bytes[at + static_cast<std::uint64_t>(i)]);
    return value;
  }
  const std::uint8_t* At(std::uint64_t at, std::uint64_t count) const {
    if (!Has(at, count)) throw 0;
    return reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
  }
};

bool ElfHeader(const Elf& elf) {
  // 52 bytes is the whole 32-bit header, so the size test covers every header field read later.
  // The magic is split in two literals because the E would otherwise be taken as a hex digit of
  // the escape.
  return elf.bytes.size() >= 52 &&
         elf.bytes.compare(0, 4,
                           "\x7F"
                           "ELF") == 0 &&
         elf.bytes[4] == 1 && elf.bytes[5] == 1 && elf.Le(18, 2) == 83;
}

std::optional<Bytes> ElfFlash(const Elf& elf) {
  const std::uint64_t table = elf.Le(28, 4);
  const std::uint64_t entrySize = elf.Le(42, 2);
  const std::uint64_t count = elf.Le(44, 2);
  // The entire program header table must lie in the file, even if the entries that matter come
  // first.
  if (count != 0 && (entrySize < 32 || !elf.Has(table, count * entrySize))) return std::nullopt;
  Image image;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t e = table + i * entrySize;
    const std::uint64_t size = elf.Le(e + 16, 4);
    const std::uint64_t physical = elf.Le(e + 12, 4);
    // Takes loadable segments by physical address, where initial values of variables are stored in
    // flash. Addresses from 0x800000 up are not flash in AVR files, and a file size of zero leaves
    // nothing to program.
    if (elf.Le(e, 4) != 1 || size == 0 || physical >= 0x800000) continue;
    if (!image.Put(physical, elf.At(elf.Le(e + 4, 4), size), size)) return std::nullopt;
  }
  if (image.Data.empty()) return std::nullopt;
  return image.Data;
}

// The header of the first section of that name.
std::optional<std::uint64_t> Section(const Elf& elf, const std::string& wanted) {
  const std::uint64_t table = elf.Le(32, 4);
  const std::uint64_t entrySize = elf.Le(46, 2);
  const std::uint64_t count = elf.Le(48, 2);
  if (count == 0) return std::nullopt;
  // A damaged table throws, while a section that is simply absent gives no value. ElfPart needs
  // the difference: absence means no part name, damage refuses the file.
  if (entrySize < 40 || !elf.Has(table, count * entrySize)) throw 0;
  const std::uint64_t names = elf.Le(50, 2);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t e = table + i * entrySize;
    std::string name;
    // Without a valid name table every section counts as unnamed, which is no error.
    if (names < count) {
      const std::uint64_t strings = table + names * entrySize;
      const std::uint64_t start = elf.Le(strings + 16, 4);
      const std::uint64_t size = elf.Le(strings + 20, 4);
      const std::uint64_t offset = elf.Le(e, 4);
      if (offset < size) {
        const std::uint8_t* text = elf.At(start, size);
        // A name ends at its zero or at the end of the string table, whichever comes first.
        for (std::uint64_t at = offset; at < size && text[at] != 0; ++at)
          name += static_cast<char>(text[at]);
      }
    }
    if (name == wanted) return e;
  }
  return std::nullopt;
}

std::optional<Bytes> ElfEeprom(const Elf& elf) {
  const auto e = Section(elf, ".eeprom");
  if (!e) return std::nullopt;
  const std::uint64_t size = elf.Le(*e + 20, 4);
  const std::uint64_t address = elf.Le(*e + 12, 4);
  if (elf.Le(*e + 4, 4) != 1 || size == 0) return std::nullopt;
  Image image;
  // EEPROM addresses start at 0x810000 in AVR files: 0x810010 becomes 0x10. Lower addresses are
  // taken as they are.
  if (!image.Put(address >= 0x810000 ? address - 0x810000 : address,
                 elf.At(elf.Le(*e + 16, 4), size), size))
    return std::nullopt;
  return image.Data;
}

// The part's name in the toolchain's note; none when the note is damaged, "" without one.
std::optional<std::string> ElfPart(const Elf& elf) {
  const auto e = Section(elf, ".note.gnu.avr.deviceinfo");
  if (!e) return std::string();
  // Section type 7 is a note.
  if (elf.Le(*e + 4, 4) != 7) return std::nullopt;
  const std::uint64_t start = elf.Le(*e + 16, 4);
  const std::uint64_t size = elf.Le(*e + 20, 4);
  if (!elf.Has(start, size) || size < 16) return std::nullopt;
  const auto word = [&](std::uint64_t at) {
    // Past the end of the note the result is all 64 bits set, which no 4-byte field can equal.
    return at + 4 <= size ? elf.Le(start + at, 4) : ~0ull;
  };
  if (word(0) != 4 || word(8) != 1 ||
      elf.bytes.compare(start + 12, 4, std::string("AVR\0", 4)) != 0)
    return std::nullopt;
  const std::uint64_t described = word(4);
  if (described > size - 16) return std::nullopt;
  const std::uint64_t table = word(16 + 24);
  // The offset table follows 24 bytes of descriptor and begins with its own length. It must hold
  // at least that word and the name's offset, and end within the descriptor.
  if (described < 24 || table == ~0ull || table < 8 || table > described - 24) return std::nullopt;
  const std::uint64_t offset = word(16 + 28);
  // Counted from the start of the note: with a table of 8 bytes the strings begin at 48.
  const std::uint64_t strings = 16 + 24 + table;
  if (offset == ~0ull || strings + offset >= 16 + described) return std::nullopt;
  std::string name;
  // The descriptor's end also ends a name that has no zero.
  for (std::uint64_t at = strings + offset; at < 16 + described && elf.bytes[start + at] != 0; ++at)
    name += elf.bytes[start + at];
  return name;
}

template <typename Decode>
auto Guarded(Decode decode) -> decltype(decode()) {
  try {
    return decode();
  } catch (int) {
    // Works for decoders that return an optional; other exception types pass through.
    return std::nullopt;
  }
}

void CheckElf(const std::string& bytes) {
  const SourceImage source = ReadSourceImage(bytes, SourceFormat::Elf);
  const Elf elf{bytes};
  const bool header =
      Guarded([&]() -> std::optional<bool> { return ElfHeader(elf); }).value_or(false);
  // No value means the file is refused; an empty name is a good file without a note, whose
  // memories are still compared.
  const std::optional<std::string> part =
      header ? Guarded([&] { return ElfPart(elf); }) : std::nullopt;
  if (!part) {
    // No ELF file, or a damaged note: neither memory is taken from it.
    Compare(source.Flash, std::nullopt);
    Compare(source.Eeprom, std::nullopt);
    return;
  }
  Check(source.DeviceName == *part);
  // Each memory is decoded on its own, so a refused flash image does not hide the EEPROM's result.
  Compare(source.Flash, Guarded([&] { return ElfFlash(elf); }));
  Compare(source.Eeprom, Guarded([&] { return ElfEeprom(elf); }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckSRecords(bytes);
  const std::string repaired = Repaired(bytes);
  // An unchanged text has already been checked.
  if (repaired != bytes) CheckSRecords(repaired);
  const SourceImage binary = ReadSourceImage(bytes, SourceFormat::Binary);
  // A binary file is its own image from address 0, refused when empty or longer than the limit;
  // exactly 16 MiB is accepted.
  Compare(binary.Flash, bytes.empty() || bytes.size() > Limit
                            ? std::nullopt
                            : std::optional<Bytes>(Bytes(bytes.begin(), bytes.end())));
  CheckElf(bytes);
  return 0;
}
