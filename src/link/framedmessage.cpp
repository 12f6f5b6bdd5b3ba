/*
 * Collects pieces into a four-byte buffer; after three bytes, a piece of two adds only one.
 */
#include "link/framedmessage.h"

#include <algorithm>

bool FramedMessage::Add(const std::uint8_t* bytes, std::int32_t count) {
  if (count_ == FrameBytes) count_ = 0;
  const std::int32_t taken = std::min(count, Missing());
  std::copy_n(bytes, taken, bytes_.begin() + count_);
  count_ += taken;
  return count_ == FrameBytes;
}
