#pragma once

#include <cstdint>

// Takes the received bytes, one piece at a time; the piece is at COMport::RxData,
// COMport::RxCount bytes long, and valid only during the call. Runs serialised with the
// user-interface thread.
//
// The port cuts each chunk it reads into pieces by what the receivers ask for: a
// receiver that waits for a four-byte frame takes no more than the bytes that complete
// it, and the rest of the chunk goes to whichever receiver is active once the frame has
// been handled. So a frame and the block after it, read as one chunk, reach their own
// receivers, and a frame read in two chunks is put together again.
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual void Receive() = 0;
  // How many of the waiting bytes (at least 1) this receiver takes as its next piece;
  // all of them unless it frames messages of its own.
  virtual std::int32_t Takes(std::int32_t waiting) const { return waiting; }
  // Forgets a message begun and not completed (the line was quiet for long, or a new
  // exchange begins); nothing for a receiver that keeps none.
  virtual void DropPartial() {}
};
