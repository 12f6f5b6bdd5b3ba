/*
 * Compares each page received with the source image, then either asks for the next page or ends.
 * The first difference ends the run, so later pages are not read.
 */
#include "operations/verifyflashdatahandler.h"

#include <string>

#include "operations/exchange.h"

void VerifyFlashDataHandler::OnData() {
  const auto& state = Context.State;
  const std::int32_t pageSize = state.CurrentDevice.PageSize;
  if (state.PageBuffer.Differs(state.ImageBuffer.Page(PageIndex, pageSize))) {
    Context.Shell.ShowError("Page#" + std::to_string(PageIndex) +
                            " doesn't correspond to a model.");
    Context.Exchange.SetStatusText("Data differ");
    EndOperation(Outcome::DataDiffer);
    return;
  }
  // With 128-byte pages, 256 bytes give 255 / 128 = 1, and 257 give 2.
  const std::uint32_t lastPage =
      (state.ImageBuffer.Length() - 1) / static_cast<std::uint32_t>(pageSize);
  if (static_cast<std::uint32_t>(PageIndex) == lastPage) {
    EndSuccessfully();
    return;
  }
  RequestNextPage();
}
