/*
 * Gathers the data blocks a device sends, tests each block's checksum and passes good data to the
 * derived handler. Flash comes page by page into PageBuffer, and a bad page is requested again;
 * the EEPROM comes as one block into ImageBuffer and gets one try. A block's target buffer must be
 * emptied before its first chunk, because the fill level alone tells data bytes from checksum
 * bytes.
 */
#include "operations/datahandler.h"

#include <algorithm>
#include <string>

#include "link/frames.h"
#include "operations/exchange.h"

namespace {
constexpr int NoProgress = -1;
constexpr int EepromCompleteProgress = 4;
}  // namespace

void DataHandler::HandleData(const DataContainer& chunk) {
  // A chunk that arrives while the exchange is idle belongs to no open request; collecting it
  // would spoil the buffers.
  if (Context.Exchange.Idle()) return;
  const bool passed = memory_ == Memory::Flash ? FlashPageArrived(chunk) : EepromArrived(chunk);
  if (passed) OnData();
}

bool DataHandler::FlashPageArrived(const DataContainer& chunk) {
  return CollectPage(chunk) && PageChecksumPassed();
}

// There is no re-request for the EEPROM: a bad checksum ends the operation.
bool DataHandler::EepromArrived(const DataContainer& chunk) {
  if (!CollectEeprom(chunk)) return false;
  if (controlsBack_ == ControlsBack::OnceCollected) Context.Exchange.RestoreControls();
  if (ChecksumMatches(Context.State.ImageBuffer)) return true;
  Context.Exchange.SetStatusText("EEPROM check sum error");
  EndData(Outcome::ChecksumError);
  return false;
}

void DataHandler::EndData(Outcome outcome) {
  if (controlsBack_ == ControlsBack::OnceCollected) {
    Context.Exchange.ReportEnd(outcome);
  } else {
    EndOperation(outcome);
  }
}

void DataHandler::SetPageIndex(std::int32_t index) {
  PageIndex = index;
  if (index == 0) RetriesLeft = PageRetries;
}

void DataHandler::RequestPage() {
  auto& state = Context.State;
  state.PageBuffer.Clear();
  Context.Transceiver.PauseAfterReply(Context.Transceiver.Timings().PageRequestPause);
  const CommandFrame request(state.CurrentDevice.Sig.Address(), CMD_READ_PAGE, PageIndex);
  if (Context.Transceiver.SendCommand(request)) {
    // Waiting can start after the send without losing a reply: chunks are processed on this same
    // thread, so none is handled before this returns.
    Context.Exchange.BeginWaiting();
    return;
  }
  Context.Exchange.LoseDevice(Outcome::PortError);
}

bool DataHandler::CollectPage(const DataContainer& chunk) {
  return Collect(chunk, Context.State.PageBuffer, Context.State.CurrentDevice.PageSize, NoProgress);
}

bool DataHandler::CollectEeprom(const DataContainer& chunk) {
  return Collect(chunk, Context.State.ImageBuffer, Context.State.CurrentDevice.EepromSize,
                 EepromCompleteProgress);
}

bool DataHandler::Collect(const DataContainer& chunk, DataContainer& target, std::int32_t size,
                          int progressWhenComplete) {
  // A block begins with its target emptied; until the target is full no checksum byte
  // can have come.
  if (static_cast<std::int64_t>(target.Length()) < size) checksumHeld_ = 0;
  const std::uint32_t length = chunk.Length();
  // Data bytes still missing, held at 0 once the target is full. With 128-byte pages and 100 bytes
  // held, a 30-byte chunk meets room for 28: those go to the target and the last 2 become the
  // checksum.
  const std::uint32_t room = static_cast<std::uint32_t>(
      std::max<std::int64_t>(0, static_cast<std::int64_t>(size) - target.Length()));
  const std::uint32_t data = std::min(length, room);
  if (data == length) {
    target.Append(chunk);
  } else if (data > 0) {
    target.Append(DataContainer(chunk.Data(), data));
  }
  std::uint32_t next = data;
  while (next < length && checksumHeld_ < BlockChecksumBytes) {
    checksum_[checksumHeld_++] = chunk[next++];
  }
  // A full target alone is not enough: the checksum may come in a later chunk, and the exchange
  // keeps waiting for it.
  if (checksumHeld_ < BlockChecksumBytes) return false;
  Context.Exchange.StopWaiting();
  if (progressWhenComplete != NoProgress) Context.Shell.SetProgress(progressWhenComplete);
  // Bytes left over after the checksum mean that the block was longer than the device's known
  // size.
  if (next != length) {
    EndWithProtocolError();
    return false;
  }
  return true;
}

bool DataHandler::ChecksumMatches(const DataContainer& data) const {
  return BlockChecksum::FromBytes(checksum_[0], checksum_[1]) == data.Checksum();
}

bool DataHandler::PageChecksumPassed() {
  if (ChecksumMatches(Context.State.PageBuffer)) return true;
  // A page is requested up to 9 times: once at first and 8 times again. After the first failure 7
  // are left, so the detail shows 1 of 8.
  if (RetriesLeft != 0) {
    --RetriesLeft;
    ++Context.Exchange.Result().ChecksumRereads;
    Context.Exchange.ShowDetail(
        "Page#" + std::to_string(PageIndex) + " check sum error, asked for again (" +
        std::to_string(PageRetries - RetriesLeft) + " of " + std::to_string(PageRetries) + ")");
    RequestPage();
    return false;
  }
  Context.Exchange.SetStatusText("Page#" + std::to_string(PageIndex) + " check sum error");
  EndOperation(Outcome::ChecksumError);
  return false;
}

void DataHandler::RequestNextPage() {
  ++PageIndex;
  RetriesLeft = PageRetries;
  RequestPage();
}

void DataHandler::HandOverReadData() {
  auto& state = Context.State;
  const Memory memory = memory_;
  ReportComplete();
  if (memory == Memory::Flash) {
    Context.Shell.SetSaveDialog("Flash data (.hex)|*.hex", "hex");
  } else {
    Context.Shell.SetSaveDialog("EEPROM data (.eep)|*.eep", "eep");
  }
  state.FlashFileLoaded = memory == Memory::Flash;
  state.EepromFileLoaded = memory == Memory::Eeprom;
  // A flash read says what it is in its first line, as flash files of the toolchain do.
  state.ImageBuffer.SaveHex(state.SourceLines, memory == Memory::Flash
                                                   ? DataContainer::HexMarker::FlashSegmentRecord
                                                   : DataContainer::HexMarker::None);
  // The bytes read become the current source, which a later write takes its image from; the name
  // is cleared below since they came from no file.
  state.Source = SourceImageOfData(
      state.ImageBuffer, memory == Memory::Flash ? MemoryKind::Flash : MemoryKind::Eeprom);
  state.SourceName.clear();
  const bool saved = Context.Shell.SaveReadData();
  Context.Exchange.EndOperation(saved ? Outcome::Complete : Outcome::SaveFailed);
}
