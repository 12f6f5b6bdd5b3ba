#include "link/signaturereceiver.h"

#include "link/frames.h"

void SignatureReceiver::Receive() {
  const std::uint8_t* chunk = port_.RxData;
  if (port_.RxCount == FrameBytes && chunk[0] != 0 && chunk[1] == SIGNATURE_MANUFACTURER) {
    signature_.SetFromReply(chunk);
  } else {
    signature_.Clear();
  }
}
