#pragma once

#include <memory>
#include <string>

#include "image/bytespans.h"
#include "image/datacontainer.h"
#include "image/sourceformat.h"

// What a source file holds for one memory: its image, or why it holds none.
struct SourceData {
  std::shared_ptr<const DataContainer> Image;  // null when Problem says why there is none
  std::string Problem = "No source file";      // "Line 3: checksum error"; empty with an Image
  // The bytes the file sets; the gaps between them it leaves as the memory holds them.
  ByteSpans Set;
};

// A source file for a write or a verify, decoded once by the reader of its format; copies
// share the images. The operations take the image of their memory from it, check its
// length against the device and report its problem when it has none.
struct SourceImage {
  SourceFormat Format = SourceFormat::IntelHex;
  // Every format but ELF holds one image, for whichever memory the user writes it to:
  // Flash and Eeprom are then the same.
  SourceData Flash;
  SourceData Eeprom;
  // Intel HEX whose first line is the segment record ":020000020000FC", which assemblers
  // and this program's flash reads write at the top of a flash file.
  bool FlashMarked = false;
  // ELF: the part the program was built for, as its .note.gnu.avr.deviceinfo names it
  // ("atmega328p"); empty for other formats and for an ELF file without the note.
  std::string DeviceName;

  const SourceData& For(MemoryKind memory) const {
    return memory == MemoryKind::Flash ? Flash : Eeprom;
  }
};

// Decodes the bytes of a source file in the format given. Never throws for what the
// bytes hold: a fault is kept as the Problem of the memory it concerns. An empty file
// is "Line 1: the file is empty" ("Offset 0: ..." for the binary formats).
SourceImage ReadSourceImage(const std::string& bytes, SourceFormat format);

// Reads a regular file (ReadFileBytes) and decodes it in the format given, or else the
// one DetectFormat finds. Throws FileOpenError when the file cannot be read.
SourceImage ReadSourceFile(const std::string& path,
                           std::optional<SourceFormat> format = std::nullopt);

// The data of a read as a source: what a save of them would hold, for the memory read
// (a flash read is marked as flash data, as its saved file is).
SourceImage SourceImageOfData(const DataContainer& data, MemoryKind memory);
