#pragma once

#include <cstdint>
#include <string>

#include "operations/framehandler.h"

// What the flash and the EEPROM write share: the replies a write accepts (done, a
// request, the device's out of range, a write error; anything else is a protocol
// error), dispatched in one place. The two writes differ only in how they serve a
// request, end on done and word the device's out-of-range value.
class WriteFrameHandler : public FrameHandler {
 public:
  using FrameHandler::FrameHandler;

 protected:
  // The device's done reply.
  virtual void Finish() = 0;
  // A request; its parameter is a page index (flash) or a byte count (EEPROM).
  virtual void Serve(std::uint16_t parameter) = 0;
  // The status text shown after the out-of-range box for the device's value.
  virtual std::string OutOfRangeText(std::uint16_t parameter) const = 0;

 private:
  void OnFrame(const ReplyFrame& frame) final;
};
