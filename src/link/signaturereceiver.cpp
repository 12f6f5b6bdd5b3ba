/*
 * Judges each complete message of a signature query, holding at most one reply.
 */
#include "link/signaturereceiver.h"

#include <algorithm>

#include "link/frames.h"

std::int32_t SignatureReceiver::Takes(std::int32_t waiting) const {
  return std::min(waiting, message_.Missing());
}

void SignatureReceiver::Receive() {
  if (port_.RxAfterQuiet) message_.Clear();
  if (!message_.Add(port_.RxData, port_.RxCount)) return;
  const std::uint8_t* bytes = message_.Bytes();
  const bool reply = bytes[0] != 0 && bytes[1] == SIGNATURE_MANUFACTURER;
  Signature received;
  if (reply) received.SetFromReply(bytes);
  // Compares whole words because == ignores the address: the same signature from address 5, then
  // 6, is no repeat and clears the value.
  const bool repeat = reply && signature_ != 0 && received.Word() == signature_.Word();
  if (reply && (signature_ == 0 || repeat)) {
    signature_ = received;
  } else {
    signature_.Clear();
  }
}

Signature SignatureReceiver::Settled() const {
  return message_.Partial() ? Signature() : signature_;
}
