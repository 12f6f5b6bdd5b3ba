#pragma once

#include "link/comport.h"
#include "link/framedmessage.h"
#include "link/receiver.h"
#include "link/signature.h"

// Active during a signature query. It takes four bytes at a time, from one piece or
// several: byte 0 not 0 and byte 1 0x1E make the Signature. Anything else clears it, so
// a valid reply followed by other bytes leaves 0; only a repeat of the same reply (a
// device that answered an earlier attempt late) keeps it. A begun message is dropped
// when the line was quiet before the next bytes.
class SignatureReceiver : public Receiver {
 public:
  explicit SignatureReceiver(const COMport& port) : port_(port) {}

  void Receive() override;
  std::int32_t Takes(std::int32_t waiting) const override;
  void DropPartial() override { message_.Clear(); }

  Signature& GetSignature() { return signature_; }
  const Signature& GetSignature() const { return signature_; }
  // The captured value, or 0 while a message has begun and not ended: bytes after a
  // reply count against it until they turn out to be its repeat.
  Signature Settled() const;

 private:
  const COMport& port_;
  Signature signature_;
  FramedMessage message_;
};
