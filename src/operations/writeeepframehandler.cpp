#include "operations/writeeepframehandler.h"

#include <chrono>
#include <string>

#include "link/pause.h"

using namespace std::chrono_literals;

namespace {
constexpr int ImageServedProgress = 3;
constexpr int DoneProgress = 4;
}  // namespace

void WriteEEPFrameHandler::OnFrame(const ReplyFrame& frame) {
  switch (frame.Code) {
    case REPLY_DONE:
      Finish();
      return;
    case REPLY_REQUEST:
      ServeImage(frame.Parameter);
      return;
    case REPLY_OUT_OF_RANGE:
      EndWithOutOfRange("Try to request " + std::to_string(frame.Parameter) + " bytes");
      return;
    case REPLY_WRITE_ERROR:
      EndWithWriteError(frame.Parameter);
      return;
    default:
      EndWithProtocolError();
  }
}

void WriteEEPFrameHandler::ServeImage(std::uint16_t count) {
  const auto& image = Context.State.ImageBuffer;
  Context.Ui.SetStatusText("Request to " + std::to_string(count) + " bytes");
  if (count > image.Length()) {
    EndWithOutOfRange();
    return;
  }
  Context.Ui.SetProgress(ImageServedProgress);
  ServeRequest(image);
}

void WriteEEPFrameHandler::Finish() {
  Context.Ui.SetProgress(DoneProgress);
  Pause(200ms);
  EndSuccessfully();
}
