#include "operations/writeflashframehandler.h"

#include <string>

void WriteFlashFrameHandler::OnFrame(const ReplyFrame& frame) {
  switch (frame.Code) {
    case REPLY_DONE:
      EndSuccessfully();
      return;
    case REPLY_REQUEST:
      ServePage(frame.Parameter);
      return;
    case REPLY_OUT_OF_RANGE:
      EndWithOutOfRange(RequestedAddressText(frame.Parameter));
      return;
    case REPLY_WRITE_ERROR:
      EndWithWriteError(frame.Parameter);
      return;
    default:
      EndWithProtocolError();
  }
}

void WriteFlashFrameHandler::ServePage(std::uint16_t index) {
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
