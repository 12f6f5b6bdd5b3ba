#pragma once

#include "link/datareceiver.h"
#include "link/defaultreceiver.h"
#include "link/framereceiver.h"
#include "link/receiver.h"
#include "link/signaturereceiver.h"
#include "link/transceiver.h"

// What the tests look at inside a Transceiver and nothing in the product reads: which of
// its four receivers is the port's active one.
//   EXPECT_EQ(TransceiverPeek::Active(transceiver), TransceiverPeek::Frame(transceiver));
class TransceiverPeek {
 public:
  static const Receiver* Active(const Transceiver& t) { return t.port_.ActiveReceiver; }
  static const Receiver* Default(const Transceiver& t) { return t.defaultReceiver_.get(); }
  static const Receiver* Signature(const Transceiver& t) { return t.signatureReceiver_.get(); }
  static const Receiver* Frame(const Transceiver& t) { return t.frameReceiver_.get(); }
  static const Receiver* Data(const Transceiver& t) { return t.dataReceiver_.get(); }
};
