#include "image/bytespans.h"

#include <algorithm>
#include <iterator>

void ByteSpans::Add(std::uint64_t begin, std::uint64_t end) {
  if (begin >= end) return;
  // The first run that ends at or after begin may touch the new one, and every run after
  // it that begins at or before end.
  auto at = runs_.lower_bound(begin);
  if (at != runs_.begin() && std::prev(at)->second >= begin) --at;
  while (at != runs_.end() && at->first <= end) {
    begin = std::min(begin, at->first);
    end = std::max(end, at->second);
    at = runs_.erase(at);
  }
  runs_.emplace(begin, end);
}

std::vector<ByteSpan> ByteSpans::Spans() const {
  std::vector<ByteSpan> spans;
  for (const auto& [begin, end] : runs_) spans.push_back({begin, end});
  return spans;
}

bool ByteSpans::Whole() const { return runs_.size() == 1 && runs_.begin()->first == 0; }

bool ByteSpans::Contains(std::uint64_t offset) const {
  auto at = runs_.upper_bound(offset);
  if (at == runs_.begin()) return false;
  --at;
  return offset < at->second;
}
