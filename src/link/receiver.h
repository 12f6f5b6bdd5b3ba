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
  // How many more bytes complete the message this receiver waits for, so that the port
  // hands them over as soon as they are in instead of after the line's quiet gap; 0
  // where the receiver does not frame its input (the port then waits for the quiet).
  virtual std::int32_t Awaits() const { return 0; }
  // Forgets a message begun and not completed (the line was quiet for long, or a new
  // exchange begins); nothing for a receiver that keeps none.
  virtual void DropPartial() {}
};
