#include "operations/readflashdatahandler.h"

#include <algorithm>

#include "operations/exchange.h"

void ReadFlashDataHandler::OnData() {
  auto& state = Context.State;
  const auto flashSize = static_cast<std::uint32_t>(state.CurrentDevice.FlashSize);
  // A flash size that is not a whole number of pages keeps only the part of the last
  // page that lies inside the flash, so the read ends at FlashSize.
  const std::uint32_t room = flashSize - state.ImageBuffer.Length();
  if (room < state.PageBuffer.Length()) {
    state.ImageBuffer.Append(state.PageBuffer.Page(0, static_cast<std::int32_t>(room)));
  } else {
    state.ImageBuffer.Append(state.PageBuffer);
  }
  if (state.ImageBuffer.Length() != flashSize) {
    RequestNextPage();
    return;
  }
  HandOverReadData();
}
