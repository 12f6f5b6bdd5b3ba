#include "operations/writeframehandler.h"

#include "operations/exchange.h"

void WriteFrameHandler::BeginWrite() {
  lastRequest_.reset();
  repeats_ = 0;
}

void WriteFrameHandler::OnFrame(const ReplyFrame& frame) {
  switch (frame.Code) {
    case REPLY_DONE:
      if (const auto incomplete = IncompleteText()) {
        EndWithWriteError(*incomplete);
      } else {
        Finish();
      }
      return;
    case REPLY_REQUEST:
      repeats_ = lastRequest_ == frame.Parameter ? repeats_ + 1 : 0;
      lastRequest_ = frame.Parameter;
      if (repeats_ > RepeatLimit) {
        EndWithWriteError(RepeatedText(frame.Parameter));
      } else {
        Serve(frame.Parameter);
      }
      return;
    case REPLY_OUT_OF_RANGE:
      EndWithOutOfRange(OutOfRangeText(frame.Parameter));
      return;
    case REPLY_WRITE_ERROR:
      FrameHandler::EndWithWriteError(frame.Parameter);
      return;
    default:
      EndWithProtocolError();
  }
}

void WriteFrameHandler::EndWithWriteError(const std::string& statusText) {
  Context.Shell.SetStatusText(statusText);
  Context.Shell.ShowError(Context.State.CurrentDevice.DeviceName + " write error.");
  EndOperation(Outcome::WriteError);
}
