/*
 * Accepts only the EEPROM announcement, then awaits EepromSize bytes; other codes are protocol
 * errors.
 */
#include "operations/readeepframehandler.h"

namespace {
constexpr int AnnouncedProgress = 3;
}

void ReadEEPFrameHandler::OnFrame(const ReplyFrame& frame) {
  if (frame.Code == REPLY_EEPROM_FOLLOWS) {
    AwaitData(AnnouncedProgress, Context.State.CurrentDevice.EepromSize);
    return;
  }
  EndWithProtocolError();
}
