#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// How long the simulated loader takes; line times, before any time scale of the bus
// (AddressPause excepted).
struct LoaderTimings {
  // Erasing and writing one flash page; writing one EEPROM byte.
  std::chrono::nanoseconds PageWrite = std::chrono::milliseconds(9);
  std::chrono::nanoseconds EepromByte = std::chrono::microseconds(3300);
  // Quiet time between an acknowledge frame and the block that follows it, so that the
  // frame arrives as a chunk by itself. Unset: 6 character times, at least 2 ms.
  std::optional<std::chrono::nanoseconds> AckGap;
  // Once a block from the host has begun, this much silence drops it and the device
  // listens for its address again.
  std::chrono::nanoseconds RxTimeout = std::chrono::milliseconds(100);
  // Extra time before every answer (a slow or late device).
  std::chrono::nanoseconds ReplyDelay{0};
  // The least quiet between the end of its address byte and the start of the first
  // command byte; a command that comes sooner is ignored. Real time, not scaled: it is
  // the host's pause. 0: no check.
  std::chrono::nanoseconds AddressPause = std::chrono::milliseconds(4);
};

// The order in which a loader asks for the pages of a flash write: up from page 0, down
// from the last page, or up from page 1 with page 0 last (so that a reset in the middle
// of a write leaves the reset vector erased and the loader in control).
enum class PageOrder { Ascending, Descending, ZeroLast };

// Faults a test or a bus file injects into one simulated loader. The defaults are a
// healthy device.
struct LoaderFaults {
  bool NoAnswer = false;      // ignores everything, answers nothing
  int StopAfterFrames = -1;   // after sending this many frames it answers nothing more (-1: never)
  int BadChecksumBlocks = 0;  // the next k blocks it sends carry a wrong checksum
  int BadChecksumPage = -1;   // ... only the blocks of this flash page (-1: any block)
  std::optional<std::uint8_t> ReplyAddress;      // reply frames carry this address byte
  std::optional<std::uint8_t> SignatureAddress;  // signature replies carry this address byte
  // Answers every command but the signature query with REPLY_UNSUPPORTED.
  bool UnsupportedAll = false;
  std::set<std::uint8_t> Unsupported;  // ... or only these command codes (the signature too)
  int Overrun = 0;                     // extra 0x00 bytes after each block it sends
  // Pauses inside each block it sends, before these byte offsets (0 < offset < block
  // length with checksum): {128} before the checksum of a 128-byte page, {129} between
  // the two checksum bytes.
  std::vector<std::size_t> SplitAt;
  std::optional<std::chrono::nanoseconds> SplitPause;  // unset: two acknowledge gaps
  long FlashWriteErrorAt = -1;   // REPLY_WRITE_ERROR when writing this flash byte (-1: never)
  long EepromWriteErrorAt = -1;  // REPLY_WRITE_ERROR when writing this EEPROM byte (-1: never)
  // Pages from this one on are refused with REPLY_OUT_OF_RANGE (-1: none).
  int OutOfRangeFromPage = -1;
  // The order of the page requests of a flash write (not a fault: loaders differ).
  PageOrder Order = PageOrder::Ascending;
};

// Everything that makes one simulated loader: bus address, identity, memory geometry
// (bytes), initial memory (shorter than the memory: the rest is erased, 0xFF), timings
// and faults.
struct LoaderSetup {
  std::uint8_t Address = 0;
  std::uint32_t Signature = 0;  // 24 bits, e.g. 0x1E950F; sent high byte first
  std::string DeviceName;
  std::size_t FlashSize = 0;
  std::size_t EepromSize = 0;
  std::size_t PageSize = 0;
  std::vector<std::uint8_t> Flash;
  std::vector<std::uint8_t> Eeprom;
  LoaderTimings Timings;
  LoaderFaults Faults;
};
