#pragma once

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

// One row of the format table.
struct SourceFormatInfo {
  SourceFormat Format;
  std::string Name;                     // as --format names it: "ihex"
  std::string Title;                    // as a file dialog lists it: "Intel HEX format"
  std::vector<std::string> Extensions;  // lower case, without the dot: "hex", "eep"
  char Letter;                          // avrdude's format letter in -U mem:op:file:fmt: 'i'
  bool Saved;                           // a read can save its data in this format
};

// Every format, Intel HEX first.
const std::vector<SourceFormatInfo>& SourceFormats();

// The format's title in the table: "Intel HEX format", "ELF program".
const std::string& FormatTitle(SourceFormat format);

// The format named by --format: "ihex" (or "hex"), "bin", "srec", "elf", in any case.
std::optional<SourceFormat> FormatNamed(const std::string& name);

// The format of avrdude's letter: 'i' Intel HEX, 'r' raw binary, 's' S-record, 'e' ELF.
// None for any other ('a', auto, is no format: the caller decides).
std::optional<SourceFormat> FormatOfLetter(char letter);

// True when a read can save its data in the format (every one but ELF).
bool IsSavedFormat(SourceFormat format);

// The format a file name's extension names, in any letter case: .hex, .eep, .ihex,
// .ihx Intel HEX; .bin, .raw binary; .srec, .s19, .s28, .s37, .mot S-record; .elf ELF.
// None for any other name.
std::optional<SourceFormat> FormatOfFileName(const std::string& path);

// The format the bytes show: the ELF magic number; ":" or ";" (after a byte-order mark
// and blank lines) Intel HEX; "S" and a digit S-record. None otherwise: a binary image
// has no mark of its own.
std::optional<SourceFormat> FormatOfContent(const std::string& bytes);

// The format of a source file: the one its extension names, else the one its bytes
// show, else Intel HEX (whose reader then says what is wrong).
SourceFormat DetectFormat(const std::string& path, const std::string& bytes);

// The file dialog's filter for source files, "Description|*.a; *.b" pairs joined by "|":
// every source file first, then each format, then every file (read by its content).
std::string SourceFileFilter();
