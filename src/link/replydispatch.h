#pragma once

#include "image/datacontainer.h"
#include "link/frames.h"

// Where the frame and data receivers hand what arrives during an operation: the
// operations layer implements it by calling its active frame or data handler.
class ReplyDispatch {
 public:
  virtual ~ReplyDispatch() = default;
  // A decoded reply frame: four bytes, gathered from one piece of a chunk or several, byte
  // 0 not 0 (the receiver drops a frame of byte 0 == 0 and a late signature reply).
  virtual void DispatchFrame(const ReplyFrame& frame) = 0;
  // A piece of a received chunk, any length, while data are received; valid only during
  // the call.
  virtual void DispatchData(const DataContainer& chunk) = 0;
  // The port's line failed while reading (an unplugged adapter); the port is closed.
  virtual void DispatchLineFailure() {}
};
