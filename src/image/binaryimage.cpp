// Raw binary images, and the placing of bytes that every reader of this folder shares.

#include <string>

#include "image/sourcereaders.h"

void PlaceBytes(DataContainer& image, std::uint64_t address, const std::uint8_t* data,
                std::size_t count, const std::string& where, ByteSpans* set) {
  // An empty block is accepted at any address, even beyond the limit, and marks nothing as set.
  if (count == 0) return;
  // The count is compared with the room left because address + count could wrap around; the first
  // test keeps that subtraction from going below zero.
  if (address >= MaxSourceImage || count > MaxSourceImage - address)
    throw SourceFormatError(where + ": data beyond the 16 MB an image may reach");
  image.Store(address, data, count);
  if (set != nullptr) set->Add(address, address + count);
}

DataContainer ReadBinaryImage(const std::string& bytes, ByteSpans* set) {
  if (bytes.empty()) throw SourceFormatError("Offset 0: the file is empty");
  DataContainer image(std::uint32_t{0});
  PlaceBytes(image, 0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
             "Offset 0", set);
  return image;
}
