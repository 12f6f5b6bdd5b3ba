#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "operations/writeframehandler.h"

// The replies of an EEPROM write: one request for the whole image, then done, out of
// range or a write error. Done counts only once the image was sent.
class WriteEEPFrameHandler : public WriteFrameHandler {
 public:
  explicit WriteEEPFrameHandler(OperationContext& context) : WriteFrameHandler(context) {}

  void BeginWrite() override;
  // The progress steps before the write's own (an EEPROM read before a merged write).
  void SetProgressOffset(int offset) { progressOffset_ = offset; }

 private:
  // Progress 4, the EepromDonePause (200 ms) the device needs to finish, then the successful end.
  void Finish() override;
  // "Request to <count> bytes"; more than the image holds is out of range, fewer a
  // protocol error; the image's own count gets the whole image as one block. The device
  // asks for the count the start command gave it: another count means that command was
  // damaged on the line, and a device that takes fewer bytes would read image bytes as
  // its checksum and could end the write well with the rest of the image unwritten.
  void Serve(std::uint16_t count) override;
  // "Try to request <count> bytes".
  std::string OutOfRangeText(std::uint16_t count) const override;
  // "The device ended the write before it asked for the data" while nothing was sent.
  std::optional<std::string> IncompleteText() const override;
  // "The EEPROM data were requested again more than 8 times".
  std::string RepeatedText(std::uint16_t count) const override;
  // "The EEPROM data were requested again (request 2 of at most 9)".
  std::string RepeatedDetail(std::uint16_t count, int times) const override;

  bool imageSent_ = false;
  int progressOffset_ = 0;
};
