#include "wirescale.h"

#include "sim/usbadapter.h"
#include "wirescript.h"

namespace {
constexpr std::size_t LargePage = 128;
constexpr std::size_t ManyPages = 257;
constexpr std::size_t LargeEepromSize = 4096;
// A USB adapter's packet, a chunk of its own.
constexpr std::uint8_t PacketPiece = 0x40 | (UsbAdapter::FullSpeedPacket - 1);
// More packets than any answer of the largest setup fills.
constexpr std::size_t Packets = 80 * 1024 / UsbAdapter::FullSpeedPacket;
}  // namespace

WireScale WireScale::Parse(std::uint8_t bits) {
  WireScale scale;
  scale.LargePages = (bits & 1) != 0;
  scale.ManyPages = (bits & 2) != 0;
  scale.LargeEeprom = (bits & 4) != 0;
  scale.Echo = (bits & 8) != 0;
  scale.SecondDevice = (bits & 16) != 0;
  scale.Adapter = (bits & 32) != 0;
  return scale;
}

void WireScale::Apply(std::uint8_t device, WireScript& script) const {
  if (LargePages) script.PageSize = LargePage << (device & 1);
  if (ManyPages) script.Pages = ManyPages + ((device >> 2) & 7);
  if (LargeEeprom) script.EepromSize = LargeEepromSize;
  if (Adapter) script.Pieces.assign(Packets, PacketPiece);
}
