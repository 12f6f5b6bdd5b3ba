#pragma once

#include "link/receiver.h"

// Active whenever no operation runs: every chunk is ignored.
class DefaultReceiver : public Receiver {
 public:
  void Receive() override {}
};
