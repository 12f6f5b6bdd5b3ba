#pragma once

#include "operations/datahandler.h"

class WriteEEPFrameHandler;

// The EEPROM read that comes before the write of a file that leaves bytes unset (it
// does not start at byte 0, or has gaps): the whole EEPROM is read and checked, the
// file's bytes are put onto it, and the write of the merged image (0 to the file's end)
// starts, so every byte the file does not set keeps what the EEPROM held.
class MergeEEPDataHandler : public DataHandler {
 public:
  MergeEEPDataHandler(OperationContext& context, WriteEEPFrameHandler& writer)
      : DataHandler(context, Memory::Eeprom), writer_(writer) {}

  // The progress of the write that follows: after the read's four steps.
  static constexpr int ReadSteps = 4;

 private:
  void OnData() override;
  // ImageBuffer becomes the EEPROM read, 0 to the file's end, with the file's bytes on it.
  void MergeSource();

  WriteEEPFrameHandler& writer_;
};
