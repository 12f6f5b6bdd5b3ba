#pragma once

#include <array>
#include <cstdint>

#include "link/frames.h"

// A four-byte message put together from as many pieces as the line delivers it in.
class FramedMessage {
 public:
  // Bytes still missing from the message; once it is complete, the next Add begins a new
  // one, which misses all four (so the reader knows the next frame's length at once).
  std::int32_t Missing() const { return count_ == FrameBytes ? FrameBytes : FrameBytes - count_; }
  bool Partial() const { return count_ > 0 && count_ < FrameBytes; }
  // Adds up to Missing() bytes; true when the message is complete (then Bytes() holds
  // it until the next Add, which begins a new one).
  bool Add(const std::uint8_t* bytes, std::int32_t count);
  const std::uint8_t* Bytes() const { return bytes_.data(); }
  void Clear() { count_ = 0; }

 private:
  std::array<std::uint8_t, FrameBytes> bytes_{};
  std::int32_t count_ = 0;
};
