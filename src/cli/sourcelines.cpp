/*
 * Brings a source to HEX lines: Intel HEX text is only split, while the other formats go through a
 * MemoryImage, whose bytes a DataContainer then writes out as HEX.
 */
#include "cli/sourcelines.h"

#include "image/configtext.h"
#include "image/datacontainer.h"
#include "image/filebytes.h"

namespace {

// The first line of a flash file, as the operations look for it.
constexpr const char* FlashFileMark = ":020000020000FC";

MemoryImage ImageOf(const std::string& bytes, SourceFormat format, MemoryKind kind) {
  switch (format) {
    case SourceFormat::Binary:
      return ReadBinaryImage(bytes);
    case SourceFormat::SRecord:
      return ReadSRecordImage(bytes);
    case SourceFormat::Elf:
      return ReadElfImage(bytes, kind);
    // SourceLines returns before it calls here for Intel HEX, so this case has no image to build.
    case SourceFormat::IntelHex:
      break;
  }
  return {};
}

}  // namespace

TextLines SourceLines(const std::string& bytes, SourceFormat format, MemoryKind kind) {
  if (format == SourceFormat::IntelHex) return TextFileLines(bytes, NulCharacter::Kept);
  const MemoryImage image = ImageOf(bytes, format, kind);
  TextLines lines;
  DataContainer(image.data(), static_cast<std::uint32_t>(image.size())).SaveHex(lines);
  // Put in front after SaveHex has written the data lines; other memory kinds get no mark.
  if (kind == MemoryKind::Flash) lines.insert(lines.begin(), FlashFileMark);
  return lines;
}
