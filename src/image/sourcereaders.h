#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/bytespans.h"
#include "image/datacontainer.h"
#include "image/sourceformat.h"

// The readers of the source formats other than Intel HEX (DataContainer::LoadHex reads
// that one). Each fills a DataContainer: byte i at offset i, 0xFF where the file sets
// nothing, the length the end of the highest byte set; the bytes set go into set when it
// is given. Each throws SourceFormatError.

// The lowest address above which no image may reach (as for Intel HEX): 16 MB.
constexpr std::uint32_t MaxSourceImage = DataContainer::MaxHexImage;

// Raw binary: the file's bytes from address 0.
DataContainer ReadBinaryImage(const std::string& bytes, ByteSpans* set = nullptr);

// Motorola S-records: S1, S2 and S3 data records with 16-, 24- and 32-bit addresses. S0
// headers are checked and skipped; an S5 or S6 count must equal the data records before
// it; S7, S8 or S9 ends the file (the lines after it are not read) but may be missing,
// as srec_cat leaves it out when the image has no start address. A Ctrl-Z (the old DOS
// end-of-file mark) may follow the last record.
DataContainer ReadSRecordImage(const std::string& text, ByteSpans* set = nullptr);

// A 32-bit little-endian AVR ELF executable. Flash: what the loadable segments put below
// the data space (0x800000) at their load address, so .data follows .text as a
// programmer writes it. EEPROM: the bytes of the .eeprom section, at their address less
// 0x810000.
DataContainer ReadElfImage(const std::string& bytes, MemoryKind kind, ByteSpans* set = nullptr);

// The part the ELF file was built for, as the toolchain notes it in the section
// .note.gnu.avr.deviceinfo ("atmega328p"); empty when the file has no such note.
std::string ReadElfDeviceName(const std::string& bytes);

// Puts count bytes at address into the image (and their run into set, when given).
// Throws SourceFormatError, starting with where, when they would reach MaxSourceImage.
void PlaceBytes(DataContainer& image, std::uint64_t address, const std::uint8_t* data,
                std::size_t count, const std::string& where, ByteSpans* set = nullptr);
