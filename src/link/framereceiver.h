#pragma once

#include "link/comport.h"
#include "link/receiver.h"
#include "link/replydispatch.h"

// Active while a reply frame is awaited: a chunk of exactly 4 bytes whose byte 0 is
// not 0 is decoded and handed to the dispatch; every other chunk is dropped.
class FrameReceiver : public Receiver {
 public:
  explicit FrameReceiver(const COMport& port) : port_(port) {}

  void Receive() override;
  // Where decoded frames go; null drops them.
  void SetDispatch(ReplyDispatch* dispatch) { dispatch_ = dispatch; }

 private:
  const COMport& port_;
  ReplyDispatch* dispatch_ = nullptr;
};
