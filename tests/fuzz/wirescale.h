#pragma once

#include <cstdint>

struct WireScript;

// The larger setups of a wire fuzzer input, from its byte 9 (the pieces then start at
// byte 10); each bit adds one:
//   bit 0  pages of 128 or 256 bytes (bit 0 of byte 1 chooses) in place of 8 to 64
//   bit 1  257 to 264 pages (bits 2-4 of byte 1): page indices above 255 travel in both
//          bytes of the frames' parameter
//   bit 2  a 4 KB EEPROM
//   bit 3  an echo line: the adapter gives back every byte the host puts on the line,
//          and the host takes its echoes back off (the Echo=1 of config.cfg)
//   bit 4  a second loader on the bus, at SecondAddress: it hears every byte, and no
//          operation on the first may change its memory or, on a clean line, wake it
//   bit 5  a USB adapter: the loader's bytes reach the host in packets of 62 bytes
//          whatever the frames and blocks, as when the adapter's latency timer spans
//          the device's answers (a frame and the start of its block in one read); the
//          input's own cuts are not used
struct WireScale {
  bool LargePages = false;
  bool ManyPages = false;
  bool LargeEeprom = false;
  bool Echo = false;
  bool SecondDevice = false;
  bool Adapter = false;

  static constexpr std::uint8_t SecondAddress = 9;
  static constexpr std::uint32_t SecondSignature = 0x1E9801;

  static WireScale Parse(std::uint8_t bits);
  // Sets the script's geometry; device is byte 1 of the input.
  void Apply(std::uint8_t device, WireScript& script) const;
};
