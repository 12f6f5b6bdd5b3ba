#pragma once

#include <cstdint>
#include <vector>

#include "image/textlines.h"
#include "intelhexwriter.h"
#include "testpattern.h"

// Byte and text helpers written from the wire and file formats, independent of the
// host's own encoders.
using Bytes = std::vector<std::uint8_t>;

// The lines the host's writer must produce for an image read from a device: for flash
// the segment record first, then 16-byte records, the last one filled out with 0xFF, and
// the end record.
TextLines SavedHexLines(const Bytes& image, bool flash);
// A reply frame on the wire: address, code, parameter high, parameter low.
Bytes Frame(std::uint8_t address, std::uint8_t code, std::uint16_t parameter);
// A data block on the wire: the bytes, then their checksum low byte first.
Bytes Block(const Bytes& data);
// The checksum of a block: two's complement of the byte sum, 16 bits.
std::uint16_t Checksum16(const Bytes& data);
// bytes followed by 0xFF up to size.
Bytes Erased(Bytes bytes, std::size_t size);
