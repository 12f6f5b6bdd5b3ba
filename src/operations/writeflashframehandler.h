#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "operations/writeframehandler.h"

// The replies of a flash write: the device asks for the pages in order, from page 0,
// and for a page again when its block reached it damaged; it ends with done, out of
// range or a write error. Done counts only once the image's last page was sent.
//
// A request for any other page is a protocol error, not served: a page block carries
// no page number, so a request whose index was damaged on the line would otherwise
// have the device write one page's data in another page's place.
class WriteFlashFrameHandler : public WriteFrameHandler {
 public:
  explicit WriteFlashFrameHandler(OperationContext& context) : WriteFrameHandler(context) {}

  void BeginWrite() override;

 private:
  void Finish() override;
  // "Request page#<index>"; a page past image length / PageSize is out of range, one
  // out of order a protocol error; otherwise the page (0xFF past the image) goes out
  // as a block.
  void Serve(std::uint16_t index) override;
  // "Try to request addr: " and the page's address.
  std::string OutOfRangeText(std::uint16_t index) const override;
  // "The device ended the write after page <last sent> of <pages>" ("before page 0"
  // when none was sent) while the image's last page has not been sent.
  std::optional<std::string> IncompleteText() const override;
  // "Page#<index> was requested again more than 8 times".
  std::string RepeatedText(std::uint16_t index) const override;

  // The image's last page index: (image length - 1) / PageSize.
  std::uint32_t LastPage() const;
  // Page 0 first, then the page last sent again or the one after it.
  bool InOrder(std::uint16_t index) const;

  std::optional<std::uint16_t> lastSent_;
  bool lastPageSent_ = false;
};
