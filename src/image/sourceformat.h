#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The file formats a memory image may come in, as the usual AVR tools write them.
enum class SourceFormat { IntelHex, Binary, SRecord, Elf };

// Which memory an image is for: an ELF file holds both.
enum class MemoryKind { Flash, Eeprom };

// A source file that is not what its format says; what() names the line or the byte
// offset and the reason ("Line 3: checksum error", "Offset 0x34: ...").
class SourceFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The format named by --format: "ihex" (or "hex"), "bin", "srec", "elf".
std::optional<SourceFormat> FormatNamed(const std::string& name);

// The format a file name suggests: .bin binary; .srec, .s19, .s28, .s37, .mot S-record;
// .elf ELF; Intel HEX for .hex, .eep, .ihex and every other name.
SourceFormat FormatOfFileName(const std::string& path);

// The lowest address above which no image may reach (as for Intel HEX): 16 MB.
constexpr std::uint32_t MaxSourceImage = 16u * 1024u * 1024u;

// A memory image: byte i is at address i; bytes no record sets are 0xFF (erased).
using MemoryImage = std::vector<std::uint8_t>;

// Raw binary: the file's bytes from address 0.
MemoryImage ReadBinaryImage(const std::string& bytes);

// Motorola S-records: S1, S2 and S3 data records with 16-, 24- and 32-bit addresses;
// S0 headers and S5/S6 counts are checked and skipped; S7, S8 or S9 ends the file and
// must come.
MemoryImage ReadSRecordImage(const std::string& text);

// A 32-bit little-endian AVR ELF executable. Flash: what the loadable segments put below
// the data space (0x800000) at their load address, so .data follows .text as a
// programmer writes it. EEPROM: the bytes of the .eeprom section, at their address less
// 0x810000.
MemoryImage ReadElfImage(const std::string& bytes, MemoryKind kind);

// Puts count bytes at address into the image, growing it with 0xFF as needed. Throws
// SourceFormatError, starting with where, when they would reach MaxSourceImage.
void PlaceBytes(MemoryImage& image, std::uint64_t address, const std::uint8_t* data,
                std::size_t count, const std::string& where);
