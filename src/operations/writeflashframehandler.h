#pragma once

#include <cstdint>

#include "operations/framehandler.h"

// The replies of a flash write: the device asks for pages in any order and ends with
// done, out of range or a write error.
class WriteFlashFrameHandler : public FrameHandler {
 public:
  explicit WriteFlashFrameHandler(OperationContext& context) : FrameHandler(context) {}

 private:
  void OnFrame(const ReplyFrame& frame) override;
  // "Request page#<index>"; a page past image length / PageSize is out of range;
  // otherwise the page (0xFF past the image) goes out as a block.
  void ServePage(std::uint16_t index);
};
