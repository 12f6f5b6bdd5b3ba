/*
 * Dispatches each reply of a write and counts requests by parameter, so that a device repeating
 * itself cannot keep the write going forever. Derived classes supply the serving, the ending and
 * the texts.
 */
#include "operations/writeframehandler.h"

#include "operations/exchange.h"

void WriteFrameHandler::BeginWrite() { requests_.clear(); }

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
      Request(frame.Parameter);
      return;
    case REPLY_OUT_OF_RANGE:
      EndWithOutOfRange(OutOfRangeText(frame.Parameter));
      return;
    case REPLY_WRITE_ERROR:
      // The qualifier is needed because the overload taking a text hides the base class's version.
      FrameHandler::EndWithWriteError(frame.Parameter);
      return;
    default:
      EndWithProtocolError();
  }
}

void WriteFrameHandler::Request(std::uint16_t parameter) {
  // A new key starts at 0, so the first request gives 1; the ninth is still served and the tenth
  // ends the write.
  const int times = ++requests_[parameter];
  if (times > RepeatLimit + 1) {
    EndWithWriteError(RepeatedText(parameter));
    return;
  }
  if (times > 1) {
    ++Context.Exchange.Result().RepeatedRequests;
    Context.Exchange.ShowDetail(RepeatedDetail(parameter, times));
  }
  Serve(parameter);
}

void WriteFrameHandler::EndWithWriteError(const std::string& statusText) {
  Context.Exchange.SetStatusText(statusText);
  Context.Shell.ShowError(Context.State.CurrentDevice.DeviceName + " write error.");
  EndOperation(Outcome::WriteError);
}
