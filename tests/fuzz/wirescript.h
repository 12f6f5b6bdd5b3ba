#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wirescale.h"

// What one input of the wire fuzzer asks for, read from its bytes (missing bytes read 0):
//   0     the operation (modulo 7, in the order of Operation)
//   1     the device: bits 0-1 the page size (8 << n bytes), bits 2-4 the pages (n + 1),
//         bits 5-6 the EEPROM (8 x (n + 1) bytes), bit 7 a verify finds one byte differing
//   2, 3  the image length, little-endian, taken modulo the memory size, plus 1
//   4     the pattern of the image and of the device's memory (bits 0-1: erased, zeros,
//         counting, pseudo-random), the rest its seed
//   5     the damage: bits 0-2 its kind (Damage; 7 none), bit 3 set for the host's bytes
//   6, 7  the damaged byte's position in its direction's stream, little-endian, modulo 1024
//   8     the damage's value: what a byte is XORed with, replaced by or what is inserted
//   9     the larger setups (WireScale)
//   10... how the device's bytes are cut into pieces (WirePieces)
struct WireScript {
  enum class Operation {
    WriteFlash,
    WriteEeprom,
    ReadFlash,
    ReadEeprom,
    VerifyFlash,
    VerifyEeprom,
    Identify
  };
  // LineFails: from the damaged byte on the line is dead (an unplugged adapter): the byte
  // and all after it are lost, reads fail, sends fail.
  enum class Damage { None, Flip, Replace, Drop, Insert, NinthBit, LineFails };

  Operation Op = Operation::Identify;
  std::size_t PageSize = 8;
  std::size_t Pages = 1;
  std::size_t EepromSize = 8;
  bool VerifyDiffers = false;
  std::size_t ImageSelector = 0;
  std::uint8_t Pattern = 0;
  Damage Kind = Damage::None;
  bool ToDevice = false;
  std::size_t DamageAt = 0;
  std::uint8_t DamageValue = 0;
  std::vector<std::uint8_t> Pieces;
  WireScale Scale;

  static WireScript Parse(const std::uint8_t* data, std::size_t size);

  std::size_t FlashSize() const { return PageSize * Pages; }
  bool Flash() const;
  // The bytes of the source file: ImageSelector bounded by the memory, at least 1.
  std::size_t ImageLength() const;
  // No byte damaged and no quiet line anywhere: every way of cutting the bytes must then
  // give the result of an ideal line.
  bool Clean() const;
};
