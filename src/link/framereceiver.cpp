#include "link/framereceiver.h"

#include "link/frames.h"

void FrameReceiver::Receive() {
  const std::uint8_t* chunk = port_.RxData;
  if (port_.RxCount != FrameBytes || chunk[0] == 0 || dispatch_ == nullptr) return;
  dispatch_->DispatchFrame(ReplyFrame::FromBytes(chunk));
}
