/*
 * Serves flash pages in whatever order the device asks for them and keeps a mark for each image
 * page sent. BeginWrite sizes the marks from the loaded image, so the image and device must be set
 * before it. Serve sets the marks, and IncompleteText reads them when done arrives, to decide
 * between success and a write error.
 */
#include "operations/writeflashframehandler.h"

#include <string>

#include "operations/exchange.h"
#include "operations/pageranges.h"

void WriteFlashFrameHandler::BeginWrite() {
  WriteFrameHandler::BeginWrite();
  sent_.assign(ImagePages(), false);
  Context.Exchange.Result().ImagePages = ImagePages();
}

void WriteFlashFrameHandler::Finish() { EndSuccessfully(); }

void WriteFlashFrameHandler::Serve(std::uint16_t index) {
  const auto& state = Context.State;
  const std::int32_t pageSize = state.CurrentDevice.PageSize;
  Context.Exchange.SetStatusText("Request page#" + std::to_string(index));
  // With 128-byte pages, a 300-byte image allows indexes 0 to 2, the last partly filled. A
  // 256-byte image also allows 2, which lies just past its end.
  if (index > state.ImageBuffer.Length() / static_cast<std::uint32_t>(pageSize)) {
    EndWithOutOfRange();
    return;
  }
  Context.Shell.SetProgress(index + 1);
  // The page just past an image of whole pages is served (as erased) but is not the
  // image's.
  if (!ServeRequest(state.ImageBuffer.Page(index, pageSize))) return;
  // The bound keeps that extra page out of the marks. A repeated page changes nothing, so the
  // spans are rebuilt only for a page sent for the first time.
  if (index < sent_.size() && !sent_[index]) {
    sent_[index] = true;
    Context.Exchange.Result().PagesSent = MarkedSpans(sent_);
  }
}

std::string WriteFlashFrameHandler::OutOfRangeText(std::uint16_t index) const {
  return RequestedAddressText(index);
}

std::optional<std::string> WriteFlashFrameHandler::IncompleteText() const {
  std::vector<bool> missing(sent_.size());
  for (std::size_t page = 0; page < sent_.size(); ++page) missing[page] = !sent_[page];
  const std::vector<PageSpan> spans = MarkedSpans(missing);
  // A done without a write started (no image) is no success either.
  if (sent_.empty()) return std::string("The device ended the write before any page was sent");
  if (spans.empty()) return std::nullopt;
  return std::string("The device ended the write with ") +
         (PagesIn(spans) == 1 ? "page " : "pages ") + SpansText(spans) + " of " +
         std::to_string(sent_.size()) + " not sent";
}

std::string WriteFlashFrameHandler::RepeatedText(std::uint16_t index) const {
  return "Page#" + std::to_string(index) + " was requested again more than " +
         std::to_string(RepeatLimit) + " times";
}

std::string WriteFlashFrameHandler::RepeatedDetail(std::uint16_t index, int times) const {
  return "Page#" + std::to_string(index) + " was requested again (request " +
         std::to_string(times) + " of at most " + std::to_string(RepeatLimit + 1) + ")";
}

std::uint32_t WriteFlashFrameHandler::ImagePages() const {
  const auto& state = Context.State;
  const std::uint32_t length = state.ImageBuffer.Length();
  const std::int32_t pageSize = state.CurrentDevice.PageSize;
  // The starter refuses both; a reply that comes without a write must not divide by 0.
  if (length == 0 || pageSize <= 0) return 0;
  // Rounds up without counting an extra page: at 128 bytes a page, 256 bytes make 2 pages and 257
  // make 3.
  return (length - 1) / static_cast<std::uint32_t>(pageSize) + 1;
}
