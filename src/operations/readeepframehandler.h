#pragma once

#include "operations/framehandler.h"

// The reply to an EEPROM read, for a read and a verification alike: the EEPROM
// announced (data follow).
class ReadEEPFrameHandler : public FrameHandler {
 public:
  explicit ReadEEPFrameHandler(OperationContext& context) : FrameHandler(context) {}

 private:
  void OnFrame(const ReplyFrame& frame) override;
};
