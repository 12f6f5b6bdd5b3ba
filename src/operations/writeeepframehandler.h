#pragma once

#include <cstdint>

#include "operations/framehandler.h"

// The replies of an EEPROM write: one request for the whole image, then done, out of
// range or a write error.
class WriteEEPFrameHandler : public FrameHandler {
 public:
  explicit WriteEEPFrameHandler(OperationContext& context) : FrameHandler(context) {}

 private:
  void OnFrame(const ReplyFrame& frame) override;
  // "Request to <count> bytes"; more than the image holds is out of range; otherwise
  // the whole image goes out as one block, whatever count was asked for.
  void ServeImage(std::uint16_t count);
  // Progress 4, the 200 ms the device needs to finish, then the successful end.
  void Finish();
};
