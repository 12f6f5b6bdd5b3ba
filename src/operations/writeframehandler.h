#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "operations/framehandler.h"

// What the flash and the EEPROM write share: the replies a write accepts (done, a
// request, the device's out of range, a write error; anything else is a protocol
// error), dispatched in one place. The two writes differ only in how they serve a
// request, end on done and word the device's out-of-range value.
//
// A write ends well only when the device has been sent everything: a done reply before
// that is a write error that says how far the write got. A device that asks for the
// same block again and again is not served without end: after the first request and
// RepeatLimit repeats in a row, the next one ends the write with a write error.
class WriteFrameHandler : public FrameHandler {
 public:
  using FrameHandler::FrameHandler;

  // The repeats in a row of one request that are served, as a read allows a page.
  static constexpr int RepeatLimit = 8;

  // Forgets what an earlier write served; the starter calls it before its command.
  virtual void BeginWrite();

 protected:
  // The device's done reply once everything was sent.
  virtual void Finish() = 0;
  // A request; its parameter is a page index (flash) or a byte count (EEPROM).
  virtual void Serve(std::uint16_t parameter) = 0;
  // The status text shown after the out-of-range box for the device's value.
  virtual std::string OutOfRangeText(std::uint16_t parameter) const = 0;
  // What a done reply now would leave unwritten; nothing when everything was sent.
  virtual std::optional<std::string> IncompleteText() const = 0;
  // The status text for a request repeated more than RepeatLimit times in a row.
  virtual std::string RepeatedText(std::uint16_t parameter) const = 0;

 private:
  void OnFrame(const ReplyFrame& frame) final;
  // The status text, then the box "<device> write error."; controls restored.
  void EndWithWriteError(const std::string& statusText);

  std::optional<std::uint16_t> lastRequest_;
  int repeats_ = 0;
};
