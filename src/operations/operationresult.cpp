/*
 * Words the partial-image message, taking an ImagePages of 0 as the sign of an EEPROM write, which
 * has no page list to show.
 */
#include "operations/operationresult.h"

std::string PartialImageText(const OperationResult& result) {
  if (result.ImagePages == 0)
    return "partial image: the EEPROM data were sent, the write did not end";
  const std::uint32_t sent = PagesIn(result.PagesSent);
  return std::string("partial image: ") + (sent == 1 ? "page " : "pages ") +
         SpansText(result.PagesSent) + " of " + std::to_string(result.ImagePages) + " sent";
}
