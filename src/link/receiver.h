#pragma once

// Takes each received chunk; the chunk is at COMport::RxData, COMport::RxCount bytes
// long, and valid only during the call. Runs serialised with the user-interface thread.
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual void Receive() = 0;
};
