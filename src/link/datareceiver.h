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
  // The bytes still missing of the block announced (see Expect).
  std::int32_t Awaits() const override { return expected_ > received_ ? expected_ - received_ : 0; }
  // The device announced a block of this many bytes, its checksum included.
  void Expect(std::int32_t bytes) {
    expected_ = bytes;
    received_ = 0;
  }
  // Where chunks go; null drops them.
  void SetDispatch(ReplyDispatch* dispatch) { dispatch_ = dispatch; }

 private:
  const COMport& port_;
  ReplyDispatch* dispatch_ = nullptr;
  std::int32_t expected_ = 0;
  std::int32_t received_ = 0;
};
