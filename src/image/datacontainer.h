#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/blockchecksum.h"
#include "image/bytespans.h"
#include "image/textlines.h"

// A growable run of bytes: an owned buffer, the count of bytes in use from offset 0,
// and the capacity. Every byte that holds no data reads 0xFF, the value of an erased
// flash or EEPROM cell. Memory images, pages and line blocks are all DataContainers.
class DataContainer {
 public:
  static constexpr std::uint32_t DefaultCapacity = 1024;
  static constexpr std::uint32_t GrowthStep = 1024;
  static constexpr std::uint8_t Erased = 0xFF;
  // LoadHex refuses images that would grow past this (no device has more memory).
  static constexpr std::uint32_t MaxHexImage = 16u * 1024u * 1024u;

  DataContainer();                                 // capacity 1024, all 0xFF, length 0
  explicit DataContainer(std::uint32_t capacity);  // all 0xFF, length 0
  DataContainer(const std::uint8_t* bytes, std::uint32_t count);  // copy; length = capacity = count
  // Copies own a copy of the whole buffer; a moved-from container is empty with capacity 0.
  DataContainer(const DataContainer& other);
  DataContainer& operator=(const DataContainer& other);
  DataContainer(DataContainer&& other) noexcept;
  DataContainer& operator=(DataContainer&& other) noexcept;
  ~DataContainer();

  std::uint32_t Length() const { return length_; }
  std::uint32_t Capacity() const { return capacity_; }
  const std::uint8_t* Data() const { return buffer_.get(); }

  // Fills every byte with 0xFF; length 0; capacity unchanged.
  void Clear();
  // New buffer of the given capacity, all 0xFF, length 0; old contents are gone.
  void Reset(std::uint32_t capacity);
  // Adds count bytes of 0xFF at the end of the buffer; keeps every old byte and the length.
  void Grow(std::uint32_t count);
  // Grows in whole 1024-byte steps until the capacity is at least size (at once, with one
  // copy of the buffer); nothing when it already is. Throws std::bad_alloc past 4 GB.
  void GrowToHold(std::uint64_t size);
  // Appends one byte, growing by 1024 first when the buffer is full.
  void Push(std::uint8_t byte);
  // Appends the other's bytes in use, growing in 1024-byte steps first.
  void Append(const DataContainer& other);
  // Copies count bytes to offset, growing first (at least doubling the capacity, so that
  // a reader storing record after record copies the buffer only a few times); the length
  // becomes at least offset + count. Throws std::bad_alloc past 4 GB.
  void Store(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);
  // Copy of size bytes from offset index * size, with length and capacity size; offsets
  // at or past the capacity (or below 0) read 0xFF. Size 0 or less: empty, capacity 0.
  DataContainer Page(std::int32_t index, std::int32_t size) const;
  // Checksum of the bytes in use.
  BlockChecksum Checksum() const;
  // True when any of this container's bytes in use differs from the other's byte at
  // the same offset (the other's 0xFF fill takes part; past its capacity it reads 0xFF).
  bool Differs(const DataContainer& other) const;
  // Copies the bytes in use to the start of target; the caller provides the room.
  void CopyTo(std::uint8_t* target) const;
  // The byte at an offset below the capacity; does not change the length.
  std::uint8_t& operator[](std::uint32_t offset) { return buffer_[offset]; }
  std::uint8_t operator[](std::uint32_t offset) const { return buffer_[offset]; }
  // The byte at any offset: 0xFF at or past the capacity.
  std::uint8_t At(std::uint64_t offset) const;

  // Intel HEX reader: clears this container and fills it from the lines; true when it
  // holds data. Skips ";" comment lines and start address records (03, 05); extended
  // segment (02, base = segment * 16; the segment record ":020000020000FC" that marks
  // flash files is segment 0) and extended linear (04, base = upper * 65536) records set
  // the base added to the 16-bit address of later data records. Every record must be
  // whole, hold hexadecimal digits only (blanks may follow it, and a Ctrl-Z the end
  // record, as old DOS tools wrote it) and carry its right checksum; the end record
  // (type 01) must come, and the lines after it are not read.
  // Length is the highest end of a data record, whatever the order of the records.
  // Grows the buffer in 1024-byte steps as far as the records need. False, with length 0
  // and nothing stored, for a malformed line, a NUL, another record type, a data byte at
  // MaxHexImage or beyond, a missing end record, or no data at all; problem (when given)
  // then says why, naming the line: "Line 2: checksum error".
  // The bytes the data records set go into set, when given.
  bool LoadHex(const TextLines& lines, std::string* problem = nullptr, ByteSpans* set = nullptr);
  // What the first line of a saved image says about it.
  enum class HexMarker {
    None,
    // The segment record ":020000020000FC" (segment 0) that marks a flash file.
    FlashSegmentRecord
  };
  // Intel HEX writer: replaces the lines with this image in 16-byte records from offset 0
  // to the length (the last one filled from the buffer, 0xFF past it), then ":00000001FF".
  // Past 64 KB, an extended linear address record opens each further 64 KB block, and
  // the records carry the low 16 bits of their address. The marker, when asked for, is
  // the first line. No lines for an empty image.
  void SaveHex(TextLines& lines, HexMarker marker = HexMarker::None) const;

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t length_ = 0;
  std::uint32_t capacity_ = 0;
};
