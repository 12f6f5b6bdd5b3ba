#include "operations/writeflashframehandler.h"

#include <string>

void WriteFlashFrameHandler::BeginWrite() {
  WriteFrameHandler::BeginWrite();
  lastSent_.reset();
  lastPageSent_ = false;
}

void WriteFlashFrameHandler::Finish() { EndSuccessfully(); }

void WriteFlashFrameHandler::Serve(std::uint16_t index) {
  const auto& state = Context.State;
  const std::int32_t pageSize = state.CurrentDevice.PageSize;
  Context.Shell.SetStatusText("Request page#" + std::to_string(index));
  if (index > state.ImageBuffer.Length() / static_cast<std::uint32_t>(pageSize)) {
    EndWithOutOfRange();
    return;
  }
  if (!InOrder(index)) {
    EndWithProtocolError();
    return;
  }
  Context.Shell.SetProgress(index + 1);
  lastSent_ = index;
  if (index == LastPage()) lastPageSent_ = true;
  ServeRequest(state.ImageBuffer.Page(index, pageSize));
}

bool WriteFlashFrameHandler::InOrder(std::uint16_t index) const {
  if (!lastSent_) return index == 0;
  return index == *lastSent_ || index == *lastSent_ + 1;
}

std::string WriteFlashFrameHandler::OutOfRangeText(std::uint16_t index) const {
  return RequestedAddressText(index);
}

std::optional<std::string> WriteFlashFrameHandler::IncompleteText() const {
  if (lastPageSent_) return std::nullopt;
  const std::string pages = std::to_string(LastPage() + 1);
  if (!lastSent_) return "The device ended the write before page 0 of " + pages;
  return "The device ended the write after page " + std::to_string(*lastSent_) + " of " + pages;
}

std::string WriteFlashFrameHandler::RepeatedText(std::uint16_t index) const {
  return "Page#" + std::to_string(index) + " was requested again more than " +
         std::to_string(RepeatLimit) + " times";
}

std::uint32_t WriteFlashFrameHandler::LastPage() const {
  const auto& state = Context.State;
  const std::uint32_t length = state.ImageBuffer.Length();
  const std::int32_t pageSize = state.CurrentDevice.PageSize;
  // The starter refuses both; a reply that comes without a write must not divide by 0.
  if (length == 0 || pageSize <= 0) return 0;
  return (length - 1) / static_cast<std::uint32_t>(pageSize);
}
