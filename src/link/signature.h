#pragma once

#include <cstdint>
#include <string>

// A device's identity: bits 31-24 its bus address, bits 23-0 its signature.
// Compared on the low 24 bits only; 0 means no device.
class Signature {
 public:
  Signature() = default;
  explicit Signature(std::uint32_t word) : word_(word) {}

  void Clear() { word_ = 0; }
  // From the four bytes of a signature reply: address, 0x1E, byte 2, byte 3.
  void SetFromReply(const std::uint8_t* reply);

  std::uint8_t Address() const { return static_cast<std::uint8_t>(word_ >> 24); }
  std::uint32_t Value() const { return word_ & 0xFFFFFF; }
  std::uint32_t Word() const { return word_; }
  // The 24-bit signature as six upper-case hexadecimal digits, e.g. "1E9502".
  std::string ToHex() const;

  bool operator==(const Signature& other) const { return Value() == other.Value(); }
  bool operator!=(const Signature& other) const { return !(*this == other); }
  bool operator==(std::uint32_t number) const { return Value() == number; }
  bool operator!=(std::uint32_t number) const { return !(*this == number); }

 private:
  std::uint32_t word_ = 0;
};
