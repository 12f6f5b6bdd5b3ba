#pragma once

#include "link/comport.h"
#include "link/receiver.h"
#include "link/signature.h"

// Active during a signature query. Each chunk replaces what an earlier one captured:
// exactly 4 bytes, byte 0 not 0, byte 1 0x1E make the Signature; any other chunk
// clears it, so a valid reply followed by anything else leaves 0.
class SignatureReceiver : public Receiver {
 public:
  explicit SignatureReceiver(const COMport& port) : port_(port) {}

  void Receive() override;

  Signature& GetSignature() { return signature_; }
  const Signature& GetSignature() const { return signature_; }

 private:
  const COMport& port_;
  Signature signature_;
};
