// The load image of an AVR ELF executable. A reader of our own: it needs the file header,
// the program headers and the section names of 32-bit little-endian files only, which
// is less code than binding libelf and checking every value it hands back.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "image/sourcereaders.h"

namespace {

constexpr std::uint16_t MachineAvr = 83;  // EM_AVR
constexpr std::uint32_t LoadSegment = 1;  // PT_LOAD
constexpr std::uint32_t ProgramBits = 1;  // SHT_PROGBITS
constexpr std::uint32_t NoteSection = 7;  // SHT_NOTE
// The AVR toolchain puts the data space and the EEPROM at these offsets of its one
// address space; flash is below the first.
constexpr std::uint32_t DataSpace = 0x800000;
constexpr std::uint32_t EepromSpace = 0x810000;
constexpr std::size_t HeaderSize = 52;
// The two entry sizes serve as minimums only; the tables are walked by the entry size the file
// states.
constexpr std::size_t ProgramHeaderSize = 32;
constexpr std::size_t SectionHeaderSize = 40;

std::string Offset(std::uint64_t offset) {
  char text[32];
  std::snprintf(text, sizeof text, "Offset 0x%llX", static_cast<unsigned long long>(offset));
  return text;
}

// Little-endian fields of the file, every read checked against its size.
class ElfFile {
 public:
  explicit ElfFile(const std::string& bytes) : bytes_(bytes) {}

  std::uint32_t Word(std::uint64_t at) const { return static_cast<std::uint32_t>(Field(at, 4)); }
  std::uint16_t Half(std::uint64_t at) const { return static_cast<std::uint16_t>(Field(at, 2)); }
  // The single gate to the file's bytes. Comparing count with what remains after at, instead of
  // adding the two, keeps a huge count from wrapping past the check.
  const std::uint8_t* Bytes(std::uint64_t at, std::uint64_t count, const char* what) const {
    if (at > bytes_.size() || count > bytes_.size() - at)
      throw SourceFormatError(Offset(at) + ": " + what + " lies outside the file");
    return reinterpret_cast<const std::uint8_t*>(bytes_.data()) + at;
  }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::uint64_t Field(std::uint64_t at, std::size_t size) const {
    const std::uint8_t* field = Bytes(at, size, "a header field");
    std::uint64_t value = 0;
    // Goes from the last byte down, so the first ends up lowest: 53 00 gives 0x0053, which is 83.
    // This works whatever the byte order or alignment rules of the host.
    for (std::size_t i = size; i-- > 0;) value = value << 8 | field[i];
    return value;
  }

  // A reference, so the string must outlive this object and the pointers Bytes hands out.
  const std::string& bytes_;
};

// Must run before the other readers: they rely on the 32-bit layout and byte order confirmed here.
// The size comes first, so that reading the fixed header fields cannot fail later.
void CheckHeader(const ElfFile& file) {
  if (file.Size() < HeaderSize) throw SourceFormatError(Offset(0) + ": too short for an ELF file");
  const std::uint8_t* ident = file.Bytes(0, 16, "the identification");
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F')
    throw SourceFormatError(Offset(0) + ": not an ELF file");
  if (ident[4] != 1) throw SourceFormatError(Offset(4) + ": not a 32-bit ELF file");
  if (ident[5] != 1) throw SourceFormatError(Offset(5) + ": not a little-endian ELF file");
  const std::uint16_t machine = file.Half(18);
  if (machine != MachineAvr)
    throw SourceFormatError(Offset(18) + ": not an AVR program (machine " +
                            std::to_string(machine) + ")");
}

// A table of headers: where it starts, how many, each entry's size.
struct Table {
  std::uint32_t Start;
  std::uint16_t Count;
  std::uint16_t EntrySize;
};

// The three field arguments are offsets in the file header. The whole table is checked once here,
// so callers can compute entry positions from the result without a check of their own.
Table TableAt(const ElfFile& file, std::uint64_t startField, std::uint64_t sizeField,
              std::uint64_t countField, std::size_t minimum, const char* what) {
  const Table table{file.Word(startField), file.Half(countField), file.Half(sizeField)};
  // An absent table may have zero for its start and entry size, so it returns before those are
  // judged.
  if (table.Count == 0) return table;
  // With smaller entries, the fixed field offsets would reach into the next entry.
  if (table.EntrySize < minimum)
    throw SourceFormatError(Offset(sizeField) + ": " + what + " entries are too small");
  // Called for its range check alone; the pointer is not needed.
  file.Bytes(table.Start, std::uint64_t{table.Count} * table.EntrySize, what);
  return table;
}

DataContainer FlashImage(const ElfFile& file, ByteSpans* set) {
  // Header offsets 28, 42 and 44 hold the program header table's start, entry size and count.
  const Table segments = TableAt(file, 28, 42, 44, ProgramHeaderSize, "the program header table");
  DataContainer image(std::uint32_t{0});
  for (std::uint32_t i = 0; i < segments.Count; ++i) {
    const std::uint64_t entry = segments.Start + std::uint64_t{i} * segments.EntrySize;
    const std::uint32_t offset = file.Word(entry + 4);
    // The physical address, not the virtual one at entry + 8: initial values of variables are
    // stored in flash but have a virtual address in the data space, and would be skipped by the
    // test below.
    const std::uint32_t loadAddress = file.Word(entry + 12);
    const std::uint32_t size = file.Word(entry + 16);
    // Size is the byte count in the file, so a segment that only reserves memory has 0 and adds
    // nothing.
    if (file.Word(entry) != LoadSegment || size == 0 || loadAddress >= DataSpace) continue;
    PlaceBytes(image, loadAddress, file.Bytes(offset, size, "a segment"), size, Offset(entry), set);
  }
  if (image.Length() == 0) throw SourceFormatError("No loadable program for flash in the ELF file");
  return image;
}

std::string SectionName(const ElfFile& file, const Table& sections, std::uint32_t nameOffset) {
  // Header offset 50 holds the index of the section whose contents are the names. An index outside
  // the table gives an empty name, so the search finds no match instead of failing.
  const std::uint16_t names = file.Half(50);
  if (names >= sections.Count) return "";
  const std::uint64_t entry = sections.Start + std::uint64_t{names} * sections.EntrySize;
  const std::uint32_t start = file.Word(entry + 16);
  const std::uint32_t size = file.Word(entry + 20);
  if (nameOffset >= size) return "";
  const char* text = reinterpret_cast<const char*>(file.Bytes(start, size, "the section names"));
  std::string name;
  // The bound on size ends a name that lacks its terminator at the end of the name section.
  for (std::uint32_t at = nameOffset; at < size && text[at] != '\0'; ++at) name += text[at];
  return name;
}

// The header of the first section of that name; none when the file has none.
std::optional<std::uint64_t> SectionNamed(const ElfFile& file, const std::string& name) {
  // Header offsets 32, 46 and 48 hold the section header table's start, entry size and count.
  const Table sections = TableAt(file, 32, 46, 48, SectionHeaderSize, "the section header table");
  for (std::uint32_t i = 0; i < sections.Count; ++i) {
    const std::uint64_t entry = sections.Start + std::uint64_t{i} * sections.EntrySize;
    if (SectionName(file, sections, file.Word(entry)) == name) return entry;
  }
  return std::nullopt;
}

// Finds its data by section name, unlike FlashImage, which goes by segment addresses. In a section
// header, the type is at 4, the address at 12, the file offset at 16 and the size at 20.
DataContainer EepromImage(const ElfFile& file, ByteSpans* set) {
  if (const auto section = SectionNamed(file, ".eeprom")) {
    const std::uint64_t entry = *section;
    DataContainer image(std::uint32_t{0});
    const std::uint32_t address = file.Word(entry + 12);
    const std::uint32_t size = file.Word(entry + 20);
    // A section of another type, such as one that takes no room in the file, leaves the image
    // empty and ends in the error below.
    if (file.Word(entry + 4) == ProgramBits && size > 0) {
      // Turns a linker address into an EEPROM offset: 0x810010 becomes 0x10. An address below the
      // EEPROM space is taken as an offset already.
      PlaceBytes(image, address >= EepromSpace ? address - EepromSpace : address,
                 file.Bytes(file.Word(entry + 16), size, "the .eeprom section"), size,
                 Offset(entry), set);
    }
    if (image.Length() == 0)
      throw SourceFormatError("The .eeprom section of the ELF file is empty");
    return image;
  }
  throw SourceFormatError("No .eeprom section in the ELF file");
}

// Rounds up to a multiple of four, as note fields are padded: 4 stays 4, 5 becomes 8.
std::uint32_t Align4(std::uint32_t size) { return (size + 3) & ~3u; }

// The note the AVR toolchain's start-up code leaves: name "AVR", type 1, and a
// description of six words (flash, RAM and EEPROM start and size), a table of string
// offsets (its own size in bytes, then the offset of the part's name) and the strings.
std::string DeviceNameOfNote(const ElfFile& file, std::uint64_t entry) {
  const std::string where = Offset(entry) + ": the note .note.gnu.avr.deviceinfo";
  if (file.Word(entry + 4) != NoteSection) throw SourceFormatError(where + " is not a note");
  const std::uint32_t start = file.Word(entry + 16);
  const std::uint32_t size = file.Word(entry + 20);
  const std::uint8_t* note = file.Bytes(start, size, "the note .note.gnu.avr.deviceinfo");
  // Reads a word at an offset within the note, not the file. Testing at first keeps size - at from
  // wrapping.
  const auto word = [&](std::uint32_t at) -> std::uint32_t {
    if (at > size || size - at < 4) throw SourceFormatError(where + " is cut short");
    // The top byte is widened to unsigned before its shift, as a value of 0x80 or more would not
    // fit a signed int.
    return static_cast<std::uint32_t>(note[at] | note[at + 1] << 8 | note[at + 2] << 16 |
                                      std::uint32_t{note[at + 3]} << 24);
  };
  const std::uint32_t nameSize = word(0);
  const std::uint32_t descriptionSize = word(4);
  constexpr std::uint32_t NoteName = 12;
  // The name size of 4 counts the terminating zero. Read low byte first, the letters 41 56 52 00
  // form 0x00525641.
  if (nameSize != 4 || word(8) != 1 || word(NoteName) != 0x00525641)  // "AVR\0"
    throw SourceFormatError(where + " is not the toolchain's");
  const std::uint32_t description = NoteName + Align4(nameSize);
  // The min turns a note shorter than its description's start into 0 bytes left, where a plain
  // subtraction would wrap to a huge number.
  if (descriptionSize > size - std::min(size, description))
    throw SourceFormatError(where + " is cut short");
  constexpr std::uint32_t OffsetTable = 6 * 4;
  const std::uint32_t tableSize = word(description + OffsetTable);
  // The table needs its own size word and the name's offset, hence 8, and must fit in what follows
  // the six words. This also keeps strings from passing end, so end - strings below cannot wrap.
  if (tableSize < 8 || tableSize > descriptionSize - std::min(descriptionSize, OffsetTable))
    throw SourceFormatError(where + " has no name of the part");
  // The description starts at 12 + 4 = 16 and the table at 40, so a table of 8 bytes puts the
  // strings at 48. The name's offset counts from there.
  const std::uint32_t strings = description + OffsetTable + tableSize;
  const std::uint32_t nameAt = word(description + OffsetTable + 4);
  const std::uint32_t end = description + descriptionSize;
  if (nameAt >= end - strings) throw SourceFormatError(where + " has no name of the part");
  std::string name;
  for (std::uint32_t at = strings + nameAt; at < end && note[at] != 0; ++at)
    name += static_cast<char>(note[at]);
  return name;
}

}  // namespace

DataContainer ReadElfImage(const std::string& bytes, MemoryKind kind, ByteSpans* set) {
  const ElfFile file(bytes);
  CheckHeader(file);
  // Any kind other than Flash is read as EEPROM.
  return kind == MemoryKind::Flash ? FlashImage(file, set) : EepromImage(file, set);
}

std::string ReadElfDeviceName(const std::string& bytes) {
  const ElfFile file(bytes);
  CheckHeader(file);
  const auto note = SectionNamed(file, ".note.gnu.avr.deviceinfo");
  // A program without the note gives an empty name, while a damaged note throws.
  return note ? DeviceNameOfNote(file, *note) : std::string();
}
