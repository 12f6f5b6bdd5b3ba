#pragma once

#include <cstdint>

#include "image/datacontainer.h"
#include "operations/handler.h"

// A handler of received data: the chunks that follow an announcing frame. Holds the
// page being read and the re-requests it has left; the EEPROM handlers do not use them.
// HandleData makes the steps every chunk passes; the leaf's OnData then uses what was
// collected.
class DataHandler : public Handler {
 public:
  static constexpr std::int32_t PageRetries = 8;

  std::int32_t PageIndex = 0;    // the flash page being read, 0-based
  std::int32_t RetriesLeft = 0;  // re-requests left for it after a checksum error

  // Called by the reply dispatch with each received chunk (valid during the call
  // only), in this order: drops the chunk when no exchange waits; collects it
  // (CollectPage or CollectEeprom) and returns until the data are complete; for the
  // EEPROM verification the controls come back here; the checksum test (a flash page
  // is asked for again, or the operation ends, as PageChecksumPassed says; a bad
  // EEPROM checksum ends the operation with "EEPROM check sum error"); then OnData.
  void HandleData(const DataContainer& chunk);

  // PageIndex = index; a start at page 0 also gives it PageRetries re-requests.
  void SetPageIndex(std::int32_t index);
  // Asks for page PageIndex: clears PageBuffer, pauses PageRequestPause (4 ms), sends CMD_READ_PAGE
  // and begins waiting. A failed send loses the device; the controls stay disabled.
  void RequestPage();
  // Gathers a chunk into PageBuffer and the two checksum bytes after the page, however
  // the line cut the block. True when the page and its checksum are complete (the
  // exchange is then idle). False while they are not, and when the chunk brings bytes
  // beyond the checksum (protocol error box, controls restored).
  bool CollectPage(const DataContainer& chunk);
  // The same for the whole EEPROM, into ImageBuffer; the progress shows 4 once the
  // block is complete, before the overrun test.
  bool CollectEeprom(const DataContainer& chunk);

 protected:
  // What the handler reads: flash page by page, or the whole EEPROM at once.
  enum class Memory { Flash, Eeprom };
  // When the controls come back: at the end of the operation, or as soon as the data
  // are complete, before the outcome is known (the EEPROM verification).
  enum class ControlsBack { AtTheEnd, OnceCollected };

  DataHandler(OperationContext& context, Memory memory,
              ControlsBack controlsBack = ControlsBack::AtTheEnd)
      : Handler(context), memory_(memory), controlsBack_(controlsBack) {}

  // Goes on with the next page, with a full set of re-requests.
  void RequestNextPage();

  // The successful end of a read: "Complete successfully", the save dialog for the
  // memory's file kind, the file flags, then the shell's save step (which restores
  // the controls).
  void HandOverReadData();
  // Tells the shell how the operation ended, restoring the controls unless they came
  // back once the data were collected.
  void EndData(Outcome outcome);

 private:
  // The leaf's own use of data that passed the checks; runs idle, with the watchdog
  // stopped. Either ends the operation or asks for the next page.
  virtual void OnData() = 0;

  // The shared steps of HandleData for each memory; true when OnData may follow.
  bool FlashPageArrived(const DataContainer& chunk);
  bool EepromArrived(const DataContainer& chunk);
  // The checksum test of a collected flash page. False when it failed: the page is
  // asked for again while re-requests are left, otherwise "Page#<index> check sum
  // error" ends the operation (controls restored).
  bool PageChecksumPassed();

  bool Collect(const DataContainer& chunk, DataContainer& target, std::int32_t size,
               int progressWhenComplete);
  // True when the collected checksum (low byte first) is that of data.
  bool ChecksumMatches(const DataContainer& data) const;

  const Memory memory_;
  const ControlsBack controlsBack_;
  // The checksum bytes collected after the data of the current block.
  std::uint8_t checksum_[2] = {};
  std::int32_t checksumHeld_ = 0;
};
