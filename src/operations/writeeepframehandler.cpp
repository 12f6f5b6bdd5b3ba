/*
 * Answers the device's single request for the EEPROM image and closes the write. BeginWrite clears
 * the state, Serve checks the count and sends the image, and Finish runs on a done reply only if
 * IncompleteText finds that the image went out.
 */
#include "operations/writeeepframehandler.h"

#include <string>

#include "operations/exchange.h"

namespace {
constexpr int ImageServedProgress = 3;
constexpr int DoneProgress = 4;
}  // namespace

void WriteEEPFrameHandler::BeginWrite() {
  WriteFrameHandler::BeginWrite();
  imageSent_ = false;
  // Clears any earlier offset, so SetProgressOffset has an effect only when called after
  // BeginWrite.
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
  // With an offset of 2, serving shows 5 and Finish shows 6.
  Context.Shell.SetProgress(progressOffset_ + ImageServedProgress);
  imageSent_ = true;
  // The allowance grows with the image, as it is counted per byte.
  ServeRequest(image, image.Length() * Context.Transceiver.Timings().EepromByteAllowance);
}

void WriteEEPFrameHandler::Finish() {
  Context.Shell.SetProgress(progressOffset_ + DoneProgress);
  // The pause comes before the successful end, so the operation is not reported finished while the
  // device still needs the time.
  Context.Transceiver.PauseOnLine(Context.Transceiver.Timings().EepromDonePause);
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
