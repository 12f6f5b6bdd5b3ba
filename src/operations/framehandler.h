#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/datacontainer.h"
#include "link/frames.h"
#include "operations/handler.h"

// A handler of reply frames. HandleFrame makes the checks every reply passes; the
// leaf's OnFrame then serves or ends the operation.
class FrameHandler : public Handler {
 public:
  // Called by the reply dispatch with each decoded reply frame, in this order: stops
  // the watchdog; drops the frame when no exchange waits; becomes idle; a frame from
  // another bus address ends the operation with the protocol error box, a frame with
  // REPLY_UNSUPPORTED with the unsupported box (controls restored); otherwise OnFrame.
  void HandleFrame(const ReplyFrame& frame);

 protected:
  using Handler::Handler;

  // The device asked for a block: the BlockPause (4 ms), the block with its checksum, then
  // begin waiting, allowing the block's time on the line and deviceTime more for the
  // device to write it before it answers. A failed send loses the device and restores
  // the controls. True when the block was sent.
  bool ServeRequest(const DataContainer& block,
                    std::chrono::milliseconds deviceTime = std::chrono::milliseconds::zero());
  // The device announced its data: the data receiver takes the next chunks, the
  // progress moves, begin waiting, allowing the time the announced data bytes (and
  // their checksum) take on the line.
  void AwaitData(int progress, std::int32_t dataBytes);
  // The out-of-range box, then the status text when one is given; controls restored.
  void EndWithOutOfRange(const std::optional<std::string>& statusText = std::nullopt);
  // "Try to request addr: " with the byte address of a flash page.
  std::string RequestedAddressText(std::uint16_t pageIndex) const;
  // The device reports a write error at a byte number; controls restored.
  void EndWithWriteError(std::uint16_t byteNumber);

 private:
  // The operation's own answer to a reply that passed the checks; runs idle, with the
  // watchdog stopped. Either ends the operation or sends and begins waiting.
  virtual void OnFrame(const ReplyFrame& frame) = 0;
};
