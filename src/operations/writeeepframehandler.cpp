#include "operations/writeeepframehandler.h"

#include <chrono>
#include <string>

#include "operations/exchange.h"

using namespace std::chrono_literals;

namespace {
constexpr int ImageServedProgress = 3;
constexpr int DoneProgress = 4;
// An EEPROM cell takes about 3.3 ms to write and the device answers only once the whole
// image is written: a 4 KB EEPROM needs some 13.5 s, longer than the watchdog allows
// for one reply. The wait for that answer grows by this much per byte.
constexpr std::chrono::milliseconds EepromByteWriteAllowance = 4ms;
}  // namespace

void WriteEEPFrameHandler::BeginWrite() {
  WriteFrameHandler::BeginWrite();
  imageSent_ = false;
  progressOffset_ = 0;
}

void WriteEEPFrameHandler::Serve(std::uint16_t count) {
  const auto& image = Context.State.ImageBuffer;
  Context.Exchange.SetStatusText("Request to " + std::to_string(count) + " bytes");
  if (count > image.Length()) {
    EndWithOutOfRange();
    return;
  }
  if (count < image.Length()) {
    EndWithProtocolError();
    return;
  }
  Context.Shell.SetProgress(progressOffset_ + ImageServedProgress);
  imageSent_ = true;
  ServeRequest(image, image.Length() * EepromByteWriteAllowance);
}

void WriteEEPFrameHandler::Finish() {
  Context.Shell.SetProgress(progressOffset_ + DoneProgress);
  Context.Transceiver.PauseOnLine(200ms);
  EndSuccessfully();
}

std::string WriteEEPFrameHandler::OutOfRangeText(std::uint16_t count) const {
  return "Try to request " + std::to_string(count) + " bytes";
}

std::optional<std::string> WriteEEPFrameHandler::IncompleteText() const {
  if (imageSent_) return std::nullopt;
  return std::string("The device ended the write before it asked for the data");
}

std::string WriteEEPFrameHandler::RepeatedDetail(std::uint16_t, int times) const {
  return "The EEPROM data were requested again (request " + std::to_string(times) + " of at most " +
         std::to_string(RepeatLimit + 1) + ")";
}

std::string WriteEEPFrameHandler::RepeatedText(std::uint16_t) const {
  return "The EEPROM data were requested again more than " + std::to_string(RepeatLimit) + " times";
}
