#pragma once

#include <cstdint>
#include <map>

// What one simulated loader has seen and done since it was made, for tests to assert.
struct LoaderCounters {
  int FramesReceived = 0;                // complete command frames addressed to it
  std::map<std::uint8_t, int> Commands;  // ... by command code
  std::map<int, int> PageRequests;       // REPLY_REQUEST sent, by flash page index
  int EepromRequests = 0;                // REPLY_REQUEST sent in EEPROM writes
  std::map<int, int> PageReads;          // pages sent after REPLY_PAGE_FOLLOWS, by index
  int BlocksReceived = 0;                // complete blocks from the host, good or bad
  int BadBlocks = 0;                     // ... whose checksum did not match
  int DroppedBlocks = 0;                 // blocks cut short by silence or an address byte
  int TooSoonCommands = 0;  // commands to it ignored: the first byte came before the address pause
  int DamagedReceived = 0;  // host characters that reached it damaged by a collision
  int FramesSent = 0;       // reply frames and signature replies
  int BlocksSent = 0;
};
