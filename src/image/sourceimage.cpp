/*
 * Turns the bytes of a source file into one result for each memory, holding either a decoded image
 * or the text of a problem. A switch on the format picks the decoder. The readers that throw run
 * inside a wrapper that turns their format error into a problem, while the Intel HEX loader
 * reports failure through its return value. Formats with a single image put the same result in
 * both memories; ELF is decoded separately for each. Data already read from a device is given the
 * same shape without passing through file text.
 */
#include "image/sourceimage.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "image/filebytes.h"
#include "image/sourcereaders.h"
#include "image/textlines.h"

namespace {

// Compared with the whole first line, character for character, so lower-case digits or trailing
// text do not count as the mark.
constexpr std::string_view SegmentRecord = ":020000020000FC";

SourceData Loaded(DataContainer image, ByteSpans set) {
  // The empty Problem must be given, since the member's default is "No source file" and would
  // otherwise stand beside a valid image.
  return SourceData{std::make_shared<const DataContainer>(std::move(image)), "", std::move(set)};
}

SourceData Refused(std::string problem) { return SourceData{nullptr, std::move(problem), {}}; }

// read(set) decodes the image and notes the bytes it sets.
template <typename Read>
SourceData Decoded(Read read) {
  // Only format errors become a problem; others, such as running out of memory, still reach the
  // caller. An image partly filled before the error is dropped.
  try {
    ByteSpans set;
    DataContainer image = read(&set);
    return Loaded(std::move(image), std::move(set));
  } catch (const SourceFormatError& error) {
    return Refused(error.what());
  }
}

SourceImage OneImage(SourceFormat format, SourceData data) {
  SourceImage source;
  source.Format = format;
  // Copied first and moved second, since the move empties data. Both copies point to the same
  // container, so the image itself is not duplicated.
  source.Flash = data;
  source.Eeprom = std::move(data);
  return source;
}

SourceImage IntelHexImage(const std::string& bytes) {
  const TextLines lines = TextFileLines(bytes, NulCharacter::Kept);
  DataContainer image;
  std::string problem;
  ByteSpans set;
  const bool loaded = image.LoadHex(lines, &problem, &set);
  SourceImage source = OneImage(
      SourceFormat::IntelHex, loaded ? Loaded(std::move(image), std::move(set)) : Refused(problem));
  // Depends on the first line alone, so it is set even when a later line made the load fail.
  source.FlashMarked = !lines.empty() && lines.front() == SegmentRecord;
  return source;
}

SourceImage ElfImage(const std::string& bytes) {
  SourceImage source;
  source.Format = SourceFormat::Elf;
  try {
    source.DeviceName = ReadElfDeviceName(bytes);
  } catch (const SourceFormatError& error) {
    // A damaged note cannot tell the part: neither memory is written from the file.
    source.Flash = source.Eeprom = Refused(error.what());
    return source;
  }
  // Each memory is decoded on its own, so a fault in one leaves the other usable.
  source.Flash =
      Decoded([&](ByteSpans* set) { return ReadElfImage(bytes, MemoryKind::Flash, set); });
  source.Eeprom =
      Decoded([&](ByteSpans* set) { return ReadElfImage(bytes, MemoryKind::Eeprom, set); });
  return source;
}

}  // namespace

SourceImage ReadSourceImage(const std::string& bytes, SourceFormat format) {
  const bool binary = format == SourceFormat::Binary || format == SourceFormat::Elf;
  // Handled before the switch so that all formats report an empty file alike; the text formats
  // count lines from 1, the binary ones offsets from 0.
  if (bytes.empty())
    return OneImage(format,
                    Refused(binary ? "Offset 0: the file is empty" : "Line 1: the file is empty"));
  switch (format) {
    case SourceFormat::Binary:
      return OneImage(format, Decoded([&](ByteSpans* set) { return ReadBinaryImage(bytes, set); }));
    case SourceFormat::SRecord:
      return OneImage(format,
                      Decoded([&](ByteSpans* set) { return ReadSRecordImage(bytes, set); }));
    case SourceFormat::Elf:
      return ElfImage(bytes);
    case SourceFormat::IntelHex:
      break;
  }
  return IntelHexImage(bytes);
}

SourceImage ReadSourceFile(const std::string& path, std::optional<SourceFormat> format) {
  const std::string bytes = ReadFileBytes(path);
  return ReadSourceImage(bytes, format.value_or(DetectFormat(path, bytes)));
}

SourceImage SourceImageOfData(const DataContainer& data, MemoryKind memory) {
  // What the saved file would load as: whole 16-byte records, the last one filled from
  // the buffer.
  constexpr std::uint32_t Record = 16;
  // Rounds up to a whole record: 20 bytes give (20 + 15) / 16 * 16 = 32, while 32 stays 32.
  const std::uint32_t length = (data.Length() + Record - 1) / Record * Record;
  std::vector<std::uint8_t> bytes(length);
  // Reads up to the rounded length, so for 20 bytes of data offsets 20 to 31 also come from At,
  // past Length().
  for (std::uint32_t i = 0; i < length; ++i) bytes[i] = data.At(i);
  ByteSpans set;
  set.Add(0, length);
  // An empty read becomes a problem instead of an image of length zero, and its Set stays empty.
  SourceImage source = OneImage(SourceFormat::IntelHex,
                                length == 0 ? Refused("The file holds no data")
                                            : Loaded(DataContainer(bytes.data(), length), set));
  source.FlashMarked = memory == MemoryKind::Flash;
  return source;
}
