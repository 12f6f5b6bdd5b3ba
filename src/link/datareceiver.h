#pragma once

#include "link/comport.h"
#include "link/receiver.h"
#include "link/replydispatch.h"

// Active while a device sends data: every chunk, whatever its length and content, is
// handed to the dispatch as a temporary copy (Length = Capacity = the chunk's size).
class DataReceiver : public Receiver {
 public:
  explicit DataReceiver(const COMport& port) : port_(port) {}

  void Receive() override;
  // Where chunks go; null drops them.
  void SetDispatch(ReplyDispatch* dispatch) { dispatch_ = dispatch; }

 private:
  const COMport& port_;
  ReplyDispatch* dispatch_ = nullptr;
};
