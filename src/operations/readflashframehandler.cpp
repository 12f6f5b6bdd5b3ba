#include "operations/readflashframehandler.h"

#include "operations/datahandler.h"
#include "operations/exchange.h"

void ReadFlashFrameHandler::OnFrame(const ReplyFrame& frame) {
  // A data handler must be active here: its PageIndex is the page the reply has to match.
  const DataHandler& reader = *Context.Exchange.ActiveDataHandler();
  switch (frame.Code) {
    case REPLY_PAGE_FOLLOWS:
      if (frame.Parameter != reader.PageIndex) {
        EndWithProtocolError();
        return;
      }
      // PageIndex counts from 0 and the progress from 1, so page 0 reports 1.
      AwaitData(reader.PageIndex + 1, Context.State.CurrentDevice.PageSize);
      return;
    case REPLY_OUT_OF_RANGE:
      EndWithOutOfRange(RequestedAddressText(frame.Parameter));
      return;
    default:
      EndWithProtocolError();
  }
}
