#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "operations/writeframehandler.h"

// The replies of a flash write: the device asks for the pages in the order it chooses
// (a loader may write page 0 last, so that a reset in the middle leaves it in control,
// or go back to a page whose block reached it damaged); it ends with done, out of range
// or a write error. Done counts only once every page of the image was sent at least
// once.
//
// A page block carries no page number: a request whose index was damaged on the line
// has the device write one page's data in another page's place. Only the verification
// that follows a write can tell; the write itself cannot.
class WriteFlashFrameHandler : public WriteFrameHandler {
 public:
  explicit WriteFlashFrameHandler(OperationContext& context) : WriteFrameHandler(context) {}

  void BeginWrite() override;

 private:
  void Finish() override;
  // "Request page#<index>"; a page past image length / PageSize is out of range;
  // otherwise the page (0xFF past the image) goes out as a block.
  void Serve(std::uint16_t index) override;
  // "Try to request addr: " and the page's address.
  std::string OutOfRangeText(std::uint16_t index) const override;
  // "The device ended the write with pages 1-2, 5 of 8 not sent" while a page of the
  // image has not been sent.
  std::optional<std::string> IncompleteText() const override;
  // "Page#<index> was requested again more than 8 times".
  std::string RepeatedText(std::uint16_t index) const override;
  // "Page#<index> was requested again (request 2 of at most 9)".
  std::string RepeatedDetail(std::uint16_t index, int times) const override;

  // The image's page count: (image length - 1) / PageSize + 1.
  std::uint32_t ImagePages() const;

  // Which pages of the image were sent at least once.
  std::vector<bool> sent_;
};
