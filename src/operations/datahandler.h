#pragma once

#include <cstdint>

#include "image/datacontainer.h"
#include "operations/handler.h"

// A handler of received data: the chunks that follow an announcing frame. Holds the
// page being read and the re-requests it has left; the EEPROM handlers do not use them.
class DataHandler : public Handler {
 public:
  static constexpr std::int32_t PageRetries = 8;

  std::int32_t PageIndex = 0;    // the flash page being read, 0-based
  std::int32_t RetriesLeft = 0;  // re-requests left for it after a checksum error

  // Called by the reply dispatch with each received chunk (valid during the call
  // only). Does nothing while no exchange waits.
  virtual void OnData(const DataContainer& chunk) = 0;

  // PageIndex = index; a start at page 0 also gives it PageRetries re-requests.
  void SetPageIndex(std::int32_t index);
  // Asks for page PageIndex: clears PageBuffer, pauses 4 ms, sends CMD_READ_PAGE and
  // begins waiting. A failed send loses the device; the controls stay disabled.
  void RequestPage();
  // Gathers a chunk into PageBuffer. True when the page is complete and the chunk's
  // last two bytes are its checksum (the exchange is then idle). False while the page
  // is incomplete, and when the chunk overruns the page by other than the two
  // checksum bytes (protocol error box, controls restored).
  bool CollectPage(const DataContainer& chunk);
  // The same for the whole EEPROM, into ImageBuffer; the progress shows 4 once the
  // data are complete, before the overrun test.
  bool CollectEeprom(const DataContainer& chunk);

 protected:
  using Handler::Handler;

  // The checksum test of a collected flash page. False when it failed: the page is
  // asked for again while re-requests are left, otherwise "Page#<index> check sum
  // error" ends the operation (controls restored).
  bool PageChecksumPassed(const DataContainer& chunk);
  // The checksum test of the collected EEPROM. False when it failed: the status text
  // "EEPROM check sum error" (there is no re-request); the caller ends the operation.
  bool EepromChecksumPassed(const DataContainer& chunk);
  // Goes on with the next page, with a full set of re-requests.
  void RequestNextPage();

  // What the read gave.
  enum class Memory { Flash, Eeprom };
  // The successful end of a read: "Complete successfully", the save dialog for the
  // memory's file kind, the file flags, then the shell's save step (which restores
  // the controls).
  void HandOverReadData(Memory memory);

 private:
  bool Collect(const DataContainer& chunk, DataContainer& target, std::int32_t size,
               int progressWhenComplete);
  // True when the chunk's last two bytes (low byte first) are the checksum of data.
  static bool ChecksumMatches(const DataContainer& chunk, const DataContainer& data);
};
