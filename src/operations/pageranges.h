#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A run of consecutive flash pages, first and last included.
struct PageSpan {
  std::uint32_t First = 0;
  std::uint32_t Last = 0;
  bool operator==(const PageSpan&) const = default;
};

// The runs of the pages marked true, in ascending order.
std::vector<PageSpan> MarkedSpans(const std::vector<bool>& pages);
// The pages of spans as people write them: "0-266, 300, 302-310"; empty for none.
std::string SpansText(const std::vector<PageSpan>& spans);
// The count of pages in spans.
std::uint32_t PagesIn(const std::vector<PageSpan>& spans);
