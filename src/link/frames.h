#pragma once

#include <array>
#include <cstdint>

// Command codes, host to device.
constexpr std::uint8_t CMD_SIGNATURE = 0xFF;
constexpr std::uint8_t CMD_WRITE_FLASH = 0xFE;
constexpr std::uint8_t CMD_READ_EEPROM = 0xFD;
constexpr std::uint8_t CMD_WRITE_EEPROM = 0xFC;
constexpr std::uint8_t CMD_READ_PAGE = 0xFB;

// Reply codes, device to host.
constexpr std::uint8_t REPLY_DONE = 0x80;
constexpr std::uint8_t REPLY_REQUEST = 0x81;
constexpr std::uint8_t REPLY_UNSUPPORTED = 0x83;
constexpr std::uint8_t REPLY_OUT_OF_RANGE = 0x84;
constexpr std::uint8_t REPLY_WRITE_ERROR = 0x85;
constexpr std::uint8_t REPLY_PAGE_FOLLOWS = 0xFB;
constexpr std::uint8_t REPLY_EEPROM_FOLLOWS = 0xFD;

// First byte of every ATmega signature; second byte of a signature reply.
constexpr std::uint8_t SIGNATURE_MANUFACTURER = 0x1E;

// Every frame on the line is four bytes; a block sent by the host holds at most
// MaxBlockData bytes so that it fits the transmit buffer with its two checksum bytes.
constexpr int FrameBytes = 4;
constexpr int MaxBlockData = 4096;
constexpr int BlockChecksumBytes = 2;

// Host to device: address byte (ninth bit 1), then command, parameter high, parameter
// low (ninth bit 0). Only the low 16 bits of the parameter travel.
struct CommandFrame {
  std::uint8_t Address = 0;
  std::uint8_t Command = 0;
  std::int32_t Parameter = 0;

  CommandFrame() = default;
  CommandFrame(std::uint8_t address, std::uint8_t command, std::int32_t parameter)
      : Address(address), Command(command), Parameter(parameter) {}

  std::uint8_t ParameterHigh() const { return static_cast<std::uint8_t>((Parameter >> 8) & 0xFF); }
  std::uint8_t ParameterLow() const { return static_cast<std::uint8_t>(Parameter & 0xFF); }
  // The four bytes in line order; byte 0 goes out with the ninth bit set.
  std::array<std::uint8_t, FrameBytes> Bytes() const {
    return {Address, Command, ParameterHigh(), ParameterLow()};
  }
};

// Device to host: address, code, parameter high, parameter low.
struct ReplyFrame {
  std::uint8_t Address = 0;
  std::uint8_t Code = 0;
  std::uint16_t Parameter = 0;

  ReplyFrame() = default;
  ReplyFrame(std::uint8_t address, std::uint8_t code, std::uint16_t parameter)
      : Address(address), Code(code), Parameter(parameter) {}

  // Decodes four received bytes in line order.
  static ReplyFrame FromBytes(const std::uint8_t* bytes) {
    return {bytes[0], bytes[1], static_cast<std::uint16_t>((bytes[2] << 8) | bytes[3])};
  }
};
