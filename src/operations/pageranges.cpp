/*
 * Condenses page marks into inclusive spans, then prints or counts them.
 */
#include "operations/pageranges.h"

std::vector<PageSpan> MarkedSpans(const std::vector<bool>& pages) {
  std::vector<PageSpan> spans;
  for (std::uint32_t page = 0; page < pages.size(); ++page) {
    if (!pages[page]) continue;
    // A page right after the last span extends it, any other opens a new one: marks 1, 1, 0, 1
    // give 0-1 and 3-3.
    if (!spans.empty() && spans.back().Last + 1 == page) {
      spans.back().Last = page;
    } else {
      spans.push_back({page, page});
    }
  }
  return spans;
}

std::string SpansText(const std::vector<PageSpan>& spans) {
  std::string text;
  for (const PageSpan& span : spans) {
    if (!text.empty()) text += ", ";
    text += std::to_string(span.First);
    // A span of one page is written as a single number.
    if (span.Last == span.First) continue;
    // Appended piece by piece: GCC 12 at -O3 takes "-" + to_string for an overlapping copy.
    text += '-';
    text += std::to_string(span.Last);
  }
  return text;
}

std::uint32_t PagesIn(const std::vector<PageSpan>& spans) {
  std::uint32_t count = 0;
  // Both ends count: 0-266 is 267 pages.
  for (const PageSpan& span : spans) count += span.Last - span.First + 1;
  return count;
}
