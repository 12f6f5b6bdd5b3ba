#pragma once

#include "operations/framehandler.h"

// The replies to a page request, for a flash read and a flash verification alike:
// the page announced (data follow), or out of range.
class ReadFlashFrameHandler : public FrameHandler {
 public:
  explicit ReadFlashFrameHandler(OperationContext& context) : FrameHandler(context) {}

 private:
  void OnFrame(const ReplyFrame& frame) override;
};
