#pragma once

#include <cstdint>
#include <string>

#include "operations/writeframehandler.h"

// The replies of a flash write: the device asks for pages in any order and ends with
// done, out of range or a write error.
class WriteFlashFrameHandler : public WriteFrameHandler {
 public:
  explicit WriteFlashFrameHandler(OperationContext& context) : WriteFrameHandler(context) {}

 private:
  void Finish() override;
  // "Request page#<index>"; a page past image length / PageSize is out of range;
  // otherwise the page (0xFF past the image) goes out as a block.
  void Serve(std::uint16_t index) override;
  // "Try to request addr: " and the page's address.
  std::string OutOfRangeText(std::uint16_t index) const override;
};
