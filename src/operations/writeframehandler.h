#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "operations/framehandler.h"

// What the flash and the EEPROM write share: the replies a write accepts (done, a
// request, the device's out of range, a write error; anything else is a protocol
// error), dispatched in one place. The two writes differ only in how they serve a
// request, end on done and word the device's out-of-range value.
//
// A write ends well only when the device has been sent everything: a done reply before
// that is a write error that says what is missing. A device that asks for the same
// block again and again is not served without end: after the first request of a block
// and RepeatLimit repeats (in a row or not), the next one ends the write with a write
// error.
class WriteFrameHandler : public FrameHandler {
 public:
  using FrameHandler::FrameHandler;

  // The repeats of one request that are served, as a read allows a page.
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
  // The status text for a request repeated more than RepeatLimit times.
  virtual std::string RepeatedText(std::uint16_t parameter) const = 0;
  // The verbose note for a request that comes for the times-th time (2 or more).
  virtual std::string RepeatedDetail(std::uint16_t parameter, int times) const = 0;

 private:
  void OnFrame(const ReplyFrame& frame) final;
  // A request: served, counted (and noted) when it repeats, refused past RepeatLimit.
  void Request(std::uint16_t parameter);
  // The status text, then the box "<device> write error."; controls restored.
  void EndWithWriteError(const std::string& statusText);

  // How often each request (page index or byte count) has come.
  std::map<std::uint16_t, int> requests_;
};
