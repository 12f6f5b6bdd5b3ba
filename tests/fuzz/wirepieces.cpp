/*
 * Queued bytes form one stream, while a parallel list of bursts keeps where each send ends, so a
 * piece may cross bursts. Next settles a piece and Take spends it from both.
 */
#include "wirepieces.h"

#include <algorithm>

WirePieces::Piece WirePieces::Decode(std::uint8_t control) {
  return {static_cast<Start>(control >> 6), static_cast<std::size_t>(control & 0x3F) + 1};
}

void WirePieces::Queue(const std::vector<std::uint8_t>& burst) {
  if (burst.empty()) return;
  bytes_.insert(bytes_.end(), burst.begin(), burst.end());
  bursts_.push_back({burst.size(), false});
}

const WirePieces::Piece& WirePieces::Next() {
  if (next_) return *next_;
  Piece piece = used_ < controls_.size() ? Decode(controls_[used_++]) : Piece{};
  if (piece.Mode == Start::AsSent) {
    const Burst& front = bursts_.front();
    // What is left of a burst an earlier piece began joins its chunk; only an untouched burst
    // opens a new one.
    piece = {front.Begun ? Start::Joined : Start::OwnChunk, front.Left};
  }
  // Bytes queued later do not lengthen a piece already decided.
  piece.Length = std::min(piece.Length, bytes_.size());
  next_ = piece;
  return *next_;
}

std::size_t WirePieces::Take(std::uint8_t* buffer, std::size_t max) {
  Next();
  Piece& piece = *next_;
  const std::size_t count = std::min(piece.Length, max);
  std::copy_n(bytes_.begin(), count, buffer);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t left = count; left > 0;) {
    Burst& front = bursts_.front();
    const std::size_t taken = std::min(left, front.Left);
    front.Left -= taken;
    front.Begun = true;
    left -= taken;
    if (front.Left == 0) bursts_.pop_front();
  }
  piece.Length -= count;
  if (piece.Length == 0) {
    next_.reset();
  } else {
    // The remainder continues the same chunk, however small the reader's buffer.
    piece.Mode = Start::Joined;
  }
  return count;
}
