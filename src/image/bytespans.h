#pragma once

#include <cstdint>
#include <map>
#include <vector>

// A run of bytes a source file sets: from Begin up to End, End not included.
struct ByteSpan {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
  bool operator==(const ByteSpan&) const = default;
};

// The bytes a source file sets, as runs: what a write must put into the memory, as apart
// from the gaps between them, which the file leaves as they are.
class ByteSpans {
 public:
  // The bytes from begin up to end are set; runs that touch or overlap become one.
  void Add(std::uint64_t begin, std::uint64_t end);
  // The runs, ascending, none touching another.
  std::vector<ByteSpan> Spans() const;
  // True when the file sets every byte from 0 to its end: no gap, nothing to keep.
  bool Whole() const;
  bool Contains(std::uint64_t offset) const;

 private:
  std::map<std::uint64_t, std::uint64_t> runs_;  // begin -> end
};
