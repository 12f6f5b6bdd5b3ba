/*
 * Turns a byte string of any length, even none, into a script: absent bytes read as zero, and the
 * choices are masked or wrapped into range. The scale byte is applied last, over the geometry and
 * pieces already read, and the image length is then bounded by the resulting memory.
 */
#include "wirescript.h"

#include "wirepieces.h"

namespace {
constexpr std::size_t OperationCount = 7;
constexpr std::size_t DamageSpan = 1024;

std::uint8_t At(const std::uint8_t* data, std::size_t size, std::size_t index) {
  return index < size ? data[index] : std::uint8_t{0};
}
}  // namespace

WireScript WireScript::Parse(const std::uint8_t* data, std::size_t size) {
  WireScript script;
  script.Op = static_cast<Operation>(At(data, size, 0) % OperationCount);
  const std::uint8_t device = At(data, size, 1);
  // For example, 0x2D gives 16-byte pages, 4 of them, and a 16-byte EEPROM.
  script.PageSize = std::size_t{8} << (device & 3);
  script.Pages = static_cast<std::size_t>((device >> 2) & 7) + 1;
  script.EepromSize = 8 * (static_cast<std::size_t>((device >> 5) & 3) + 1);
  script.VerifyDiffers = (device & 0x80) != 0;
  script.ImageSelector = At(data, size, 2) | static_cast<std::size_t>(At(data, size, 3)) << 8;
  script.Pattern = At(data, size, 4);
  const std::uint8_t damage = At(data, size, 5);
  const int kind = damage & 7;
  script.Kind =
      kind <= static_cast<int>(Damage::LineFails) ? static_cast<Damage>(kind) : Damage::None;
  script.ToDevice = (damage & 8) != 0;
  script.DamageAt =
      (At(data, size, 6) | static_cast<std::size_t>(At(data, size, 7)) << 8) % DamageSpan;
  script.DamageValue = At(data, size, 8);
  if (size > 10) script.Pieces.assign(data + 10, data + size);
  script.Scale = WireScale::Parse(At(data, size, 9));
  script.Scale.Apply(device, script);
  return script;
}

bool WireScript::Flash() const {
  return Op == Operation::WriteFlash || Op == Operation::ReadFlash || Op == Operation::VerifyFlash;
}

std::size_t WireScript::ImageLength() const {
  const std::size_t memory = Flash() ? FlashSize() : EepromSize;
  // With 64 bytes of memory, selector 63 gives 64 and selector 64 wraps to 1, so the image always
  // fits.
  return ImageSelector % memory + 1;
}

bool WireScript::Clean() const {
  // The kind alone decides: a Flip with value 0 still counts as damage.
  if (Kind != Damage::None) return false;
  for (std::uint8_t control : Pieces) {
    if (WirePieces::Decode(control).Mode == WirePieces::Start::AfterQuiet) return false;
  }
  return true;
}
