#include "operations/framehandler.h"

#include "operations/exchange.h"
#include "operations/hextext.h"

void FrameHandler::HandleFrame(const ReplyFrame& frame) {
  // Whichever of a reply, a time-out and a Cancel comes first makes the exchange idle;
  // the others then find nothing to end.
  const bool waiting = !Context.Exchange.Idle();
  Context.Exchange.StopWaiting();
  if (!waiting) return;
  if (frame.Address != Context.State.CurrentDevice.Sig.Address()) {
    EndWithProtocolError();
    return;
  }
  if (frame.Code == REPLY_UNSUPPORTED) {
    ReportUnsupported();
    EndOperation(Outcome::Unsupported);
    return;
  }
  OnFrame(frame);
}

bool FrameHandler::ServeRequest(const DataContainer& block, std::chrono::milliseconds deviceTime) {
  Context.Transceiver.PauseAfterReply(Context.Transceiver.Timings().BlockPause);
  if (Context.Transceiver.SendBlock(block)) {
    ++Context.Exchange.Result().BlocksSent;
    // The watchdog runs from the hand-over to the writer, so the block's own time on a
    // slow line counts against it too.
    Context.Exchange.BeginWaiting(
        Context.Transceiver.WireTime(block.Length() + BlockChecksumBytes) + deviceTime);
    return true;
  }
  Context.Exchange.MarkDeviceLost();
  EndOperation(Outcome::PortError);
  return false;
}

void FrameHandler::AwaitData(int progress, std::int32_t dataBytes) {
  Context.Transceiver.ListenForData(dataBytes + BlockChecksumBytes);
  Context.Shell.SetProgress(progress);
  // A whole EEPROM at a low rate takes longer on the line than the watchdog's interval.
  Context.Exchange.BeginWaiting(
      Context.Transceiver.WireTime(static_cast<std::size_t>(dataBytes) + BlockChecksumBytes));
}

void FrameHandler::EndWithOutOfRange(const std::optional<std::string>& statusText) {
  ReportOutOfRange();
  if (statusText) Context.Exchange.SetStatusText(*statusText);
  EndOperation(Outcome::OutOfRange);
}

std::string FrameHandler::RequestedAddressText(std::uint16_t pageIndex) const {
  const auto address = static_cast<std::uint64_t>(pageIndex) *
                       static_cast<std::uint64_t>(Context.State.CurrentDevice.PageSize);
  return "Try to request addr: " + HexText(address);
}

void FrameHandler::EndWithWriteError(std::uint16_t byteNumber) {
  ReportWriteError(byteNumber);
  EndOperation(Outcome::WriteError);
}
