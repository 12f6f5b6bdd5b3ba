#include "link/framereceiver.h"

#include <algorithm>

#include "link/frames.h"

std::int32_t FrameReceiver::Takes(std::int32_t waiting) const {
  return std::min(waiting, message_.Missing());
}

void FrameReceiver::Receive() {
  if (port_.RxAfterQuiet) message_.Clear();
  if (!message_.Add(port_.RxData, port_.RxCount)) return;
  const std::uint8_t* bytes = message_.Bytes();
  if (lateSignature_ && std::equal(lateSignature_->begin(), lateSignature_->end(), bytes)) {
    // Only the first repeat is expected; a second one would be a reply after all.
    lateSignature_.reset();
    return;
  }
  if (bytes[0] == 0 || dispatch_ == nullptr) return;
  dispatch_->DispatchFrame(ReplyFrame::FromBytes(bytes));
}
