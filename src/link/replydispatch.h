#pragma once

#include "image/datacontainer.h"
#include "link/frames.h"

// Where the frame and data receivers hand what arrives during an operation: the
// operations layer implements it by calling its active frame or data handler.
class ReplyDispatch {
 public:
  virtual ~ReplyDispatch() = default;
  // A decoded reply frame (a chunk of exactly 4 bytes, byte 0 not 0).
  virtual void DispatchFrame(const ReplyFrame& frame) = 0;
  // A received chunk, any length, while data are received; valid only during the call.
  virtual void DispatchData(const DataContainer& chunk) = 0;
  // The port's line failed while reading (an unplugged adapter); the port is closed.
  virtual void DispatchLineFailure() {}
};
