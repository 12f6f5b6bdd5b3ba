/*
 * Turns an image into the bytes of a file by passing it to the writer for the chosen format, with
 * the text formats sharing one step that joins their lines.
 */
#include "image/savedimage.h"

#include "image/filebytes.h"
#include "image/srecordwriter.h"

std::string SavedImageBytes(const DataContainer& image, SourceFormat format,
                            DataContainer::HexMarker marker) {
  switch (format) {
    case SourceFormat::IntelHex: {
      TextLines lines;
      image.SaveHex(lines, marker);
      return TextFileBytes(lines);
    }
    case SourceFormat::SRecord:
      return TextFileBytes(SRecordLines(image));
    case SourceFormat::Binary:
      // Returns before the image's data pointer is used, so an empty image needs no valid pointer.
      if (image.Length() == 0) return {};
      return std::string(reinterpret_cast<const char*>(image.Data()), image.Length());
    case SourceFormat::Elf:
      break;
  }
  return {};
}
