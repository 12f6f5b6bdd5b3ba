#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Cuts what the device sends into the pieces the host's reader gets, as the input's
// control bytes say, one control byte per piece:
//   bits 6-7  how the piece begins: 0 joined to the chunk being read (when the reader
//             finds it waiting while it gathers), 1 a chunk of its own, 2 a chunk of its
//             own after a quiet line (a begun frame is then stale), 3 as an ideal line
//             delivers it (below)
//   bits 0-5  its length less 1 (for 0 to 2); a piece may reach over the end of one
//             burst into the next (a frame and the block after it in one read)
// An ideal line, and every piece once the control bytes run out, hands each burst the
// device sends over as a chunk of its own.
class WirePieces {
 public:
  enum class Start { Joined, OwnChunk, AfterQuiet, AsSent };
  struct Piece {
    Start Mode = Start::AsSent;
    std::size_t Length = 0;
  };
  static Piece Decode(std::uint8_t control);

  explicit WirePieces(std::vector<std::uint8_t> controls) : controls_(std::move(controls)) {}

  // A burst the device sends.
  void Queue(const std::vector<std::uint8_t>& burst);
  bool Empty() const { return bytes_.empty(); }
  // The next piece (only while bytes wait): decided when first asked for, then kept
  // until it is taken; its mode is Joined, OwnChunk or AfterQuiet.
  const Piece& Next();
  // Takes the next piece, or as much of it as fits; the rest stays the next piece.
  std::size_t Take(std::uint8_t* buffer, std::size_t max);

 private:
  std::deque<std::uint8_t> bytes_;
  // The bursts still waiting: their lengths left and whether one has begun.
  struct Burst {
    std::size_t Left;
    bool Begun;
  };
  std::deque<Burst> bursts_;
  std::optional<Piece> next_;
  std::vector<std::uint8_t> controls_;
  std::size_t used_ = 0;
};
