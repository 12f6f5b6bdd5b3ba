#include "operations/writeflashframehandler.h"

#include <string>

void WriteFlashFrameHandler::Finish() { EndSuccessfully(); }

void WriteFlashFrameHandler::Serve(std::uint16_t index) {
  const auto& state = Context.State;
  const std::int32_t pageSize = state.CurrentDevice.PageSize;
  Context.Ui.SetStatusText("Request page#" + std::to_string(index));
  if (index > state.ImageBuffer.Length() / static_cast<std::uint32_t>(pageSize)) {
    EndWithOutOfRange();
    return;
  }
  Context.Ui.SetProgress(index + 1);
  ServeRequest(state.ImageBuffer.Page(index, pageSize));
}

std::string WriteFlashFrameHandler::OutOfRangeText(std::uint16_t index) const {
  return RequestedAddressText(index);
}
