/*
 * Packs a reply into one word, first byte on top, and prints its low 24 bits.
 */
#include "link/signature.h"

void Signature::SetFromReply(const std::uint8_t* reply) {
  word_ = (static_cast<std::uint32_t>(reply[0]) << 24) |
          (static_cast<std::uint32_t>(reply[1]) << 16) |
          (static_cast<std::uint32_t>(reply[2]) << 8) | static_cast<std::uint32_t>(reply[3]);
}

std::string Signature::ToHex() const {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text(6, '0');
  std::uint32_t rest = Value();
  // Fills from the right: 0x1E9502 puts 2 at position 5, 1 at position 0.
  for (int position = 5; position >= 0; --position) {
    text[static_cast<std::size_t>(position)] = Digits[rest & 0xF];
    rest >>= 4;
  }
  return text;
}
