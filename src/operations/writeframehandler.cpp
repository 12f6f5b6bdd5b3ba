#include "operations/writeframehandler.h"

void WriteFrameHandler::OnFrame(const ReplyFrame& frame) {
  switch (frame.Code) {
    case REPLY_DONE:
      Finish();
      return;
    case REPLY_REQUEST:
      Serve(frame.Parameter);
      return;
    case REPLY_OUT_OF_RANGE:
      EndWithOutOfRange(OutOfRangeText(frame.Parameter));
      return;
    case REPLY_WRITE_ERROR:
      EndWithWriteError(frame.Parameter);
      return;
    default:
      EndWithProtocolError();
  }
}
