#pragma once

#include <cstdint>

// The loader firmware's own view of the codes on the line. Kept apart from the host's
// constants on purpose: a wrong code on one side must show up as a failing exchange.

// Command codes, host to device (second byte of a command frame).
enum class LoaderCommand : std::uint8_t {
  Signature = 0xFF,
  WriteFlash = 0xFE,
  ReadEeprom = 0xFD,
  WriteEeprom = 0xFC,
  ReadPage = 0xFB,
};

// Reply codes, device to host (second byte of a reply frame).
enum class LoaderReply : std::uint8_t {
  Done = 0x80,
  Request = 0x81,
  Unsupported = 0x83,
  OutOfRange = 0x84,
  WriteError = 0x85,
  PageFollows = 0xFB,
  EepromFollows = 0xFD,
};
