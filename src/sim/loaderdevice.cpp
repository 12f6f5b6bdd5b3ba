/*
 * Turns host characters into timed reply segments through a three-state machine: ignoring,
 * collecting a command, collecting a block. Receive routes each character by ninth bit and state;
 * a complete command goes to Dispatch, which answers at once or starts a write. A write loops from
 * a request through ExpectBlock and OnBlockByte to a finish step, which requests again or calls
 * EndWrite. Replies pass through SendBytes, where silence, the frame count and the reply delay are
 * applied. The injected faults are read at the moment they matter, so changing them between
 * characters takes effect in a running exchange.
 */
#include "sim/loaderdevice.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "sim/loaderchecksum.h"
#include "sim/loadercodes.h"

namespace {

// A bad block is asked for again this many times in a row, then the write fails.
constexpr int MaxBadBlocksInARow = 3;

std::uint8_t High(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }
std::uint8_t Low(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Copies count block bytes into memory at begin and marks them written.
void Store(std::vector<std::uint8_t>& memory, std::vector<bool>& written,
           const std::vector<std::uint8_t>& block, std::size_t begin, std::size_t count) {
  // There is no bounds check here: FinishFlashPage clips the count to the end of the flash, and
  // StartEepromWrite refuses a count above the EEPROM size. The flag vector must be as long as the
  // memory.
  std::copy_n(block.begin(), count, memory.begin() + static_cast<std::ptrdiff_t>(begin));
  std::fill_n(written.begin() + static_cast<std::ptrdiff_t>(begin), count, true);
}

void Fill(std::vector<std::uint8_t>& memory, const std::vector<std::uint8_t>& contents,
          const char* what) {
  // Checked before the erase, so a refused call leaves the memory as it was.
  if (contents.size() > memory.size())
    throw std::invalid_argument(std::string(what) + " contents larger than the memory");
  std::fill(memory.begin(), memory.end(), std::uint8_t{0xFF});
  std::copy(contents.begin(), contents.end(), memory.begin());
}

}  // namespace

LoaderDevice::LoaderDevice(const LoaderSetup& setup)
    : address_(setup.Address),
      signature_(setup.Signature & 0xFFFFFF),
      pageSize_(setup.PageSize),
      flash_(setup.FlashSize, 0xFF),
      eeprom_(setup.EepromSize, 0xFF),
      timings_(setup.Timings),
      faults_(setup.Faults) {
  if (setup.FlashSize == 0 || setup.PageSize == 0)
    throw std::invalid_argument("flash and page size must not be 0");
  // Fill takes the capacity from the vector's size, so both memories must already have their full
  // size here.
  Fill(flash_, setup.Flash, "flash");
  Fill(eeprom_, setup.Eeprom, "EEPROM");
  written_.Flash.assign(flash_.size(), false);
  written_.Eeprom.assign(eeprom_.size(), false);
}

// Moving out leaves written_ with unspecified contents, so both flag vectors are rebuilt at full
// length; Store indexes them by memory position.
LoaderDevice::Written LoaderDevice::TakeWritten() {
  Written taken = std::move(written_);
  written_.Flash.assign(flash_.size(), false);
  written_.Eeprom.assign(eeprom_.size(), false);
  return taken;
}

void LoaderDevice::SetFlash(const std::vector<std::uint8_t>& contents) {
  Fill(flash_, contents, "flash");
}
void LoaderDevice::SetEeprom(const std::vector<std::uint8_t>& contents) {
  Fill(eeprom_, contents, "EEPROM");
}

void LoaderDevice::SetCharacterTime(std::chrono::nanoseconds characterTime) {
  characterTime_ = characterTime;
}

// Counters, notes and a pending writeEnded_ survive. badInARow_ is left alone too, because each
// new write clears it before its first request.
void LoaderDevice::Reset() {
  state_ = State::Ignoring;
  commandCount_ = 0;
  block_.clear();
}

std::size_t LoaderDevice::QuietCharacters() const {
  switch (state_) {
    case State::Ignoring:
      break;
    case State::Command:
      // The third command byte can bring an answer, so with none received two are quiet, with one
      // received one is, and with two received none.
      return AfterAddressQuiet - commandCount_;
    case State::Block:
      // A block is its data plus two checksum bytes, and only the last of these can bring an
      // answer. For a 128-byte page this starts at 129 and reaches 0 after 129 bytes.
      return blockExpected_ + 1 - block_.size();
  }
  return std::numeric_limits<std::size_t>::max();
}

bool LoaderDevice::TakeWriteEnded() {
  const bool ended = writeEnded_;
  writeEnded_ = false;
  return ended;
}

std::vector<std::string> LoaderDevice::TakeNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

void LoaderDevice::Receive(std::uint8_t byte, bool ninthBit, std::chrono::nanoseconds at,
                           std::vector<TxSegment>& answer) {
  Receive(RxCharacter{byte, ninthBit, at, std::nullopt, false}, answer);
}

bool LoaderDevice::CommandTooSoon(const RxCharacter& character) {
  // Only the first command byte is tested, and an unknown quiet time passes. A quiet time equal to
  // the pause is accepted: with 4 ms set, 3.9 ms is too soon and 4.0 ms is not.
  if (commandCount_ != 0 || timings_.AddressPause.count() <= 0 || !character.QuietBefore ||
      *character.QuietBefore >= timings_.AddressPause) {
    return false;
  }
  ++counters_.TooSoonCommands;
  char note[160];
  std::snprintf(note, sizeof note,
                "device %u: command byte 0x%02X began %.3f ms after its address byte, sooner "
                "than the address pause of %.3f ms: command ignored",
                static_cast<unsigned>(address_), static_cast<unsigned>(character.Byte),
                static_cast<double>(character.QuietBefore->count()) / 1e6,
                static_cast<double>(timings_.AddressPause.count()) / 1e6);
  notes_.emplace_back(note);
  return true;
}

void LoaderDevice::Receive(const RxCharacter& character, std::vector<TxSegment>& answer) {
  const std::uint8_t byte = character.Byte;
  const std::chrono::nanoseconds at = character.At;
  // Damage is only counted; the byte is then handled like any other, so a wrong value shows up
  // later as a wrong address, command or checksum.
  if (character.Damaged) ++counters_.DamagedReceived;
  if (character.NinthBit) {
    // Must come before OnAddress, whose Reset would hide that a block was pending. It counts even
    // if no byte of the block had arrived, and even if the address is the device's own.
    if (state_ == State::Block) {
      ++counters_.DroppedBlocks;
      writeEnded_ = true;
    }
    OnAddress(byte);
    return;
  }
  switch (state_) {
    case State::Ignoring:
      return;
    case State::Command:
      if (CommandTooSoon(character)) {
        // Going back to ignoring makes the remaining bytes of this command fall away unread.
        Reset();
        return;
      }
      OnCommandByte(byte, answer);
      return;
    case State::Block:
      // There is no timer: the silence is noticed only when the next character arrives, and that
      // character is discarded with the block. Until then Listening() stays false. An empty block
      // is exempt, since the host may take any time to begin.
      if (!block_.empty() && at - lastReceived_ > timings_.RxTimeout) {
        // A real loader times out here and goes back to listening for its address.
        ++counters_.DroppedBlocks;
        writeEnded_ = true;
        Reset();
        return;
      }
      lastReceived_ = at;
      OnBlockByte(byte, answer);
      return;
  }
}

void LoaderDevice::OnAddress(std::uint8_t byte) {
  Reset();
  if (byte == address_) state_ = State::Command;
}

void LoaderDevice::OnCommandByte(std::uint8_t byte, std::vector<TxSegment>& answer) {
  commandBytes_[commandCount_++] = byte;
  if (commandCount_ < 3) return;
  // Set before Dispatch, not after: a write command moves the state on to Block, while the others
  // leave the device listening for its address.
  state_ = State::Ignoring;
  commandCount_ = 0;
  // The parameter comes high byte first: 0x01, 0x02 is 258.
  Dispatch(commandBytes_[0], static_cast<std::uint16_t>(commandBytes_[1] << 8 | commandBytes_[2]),
           answer);
}

bool LoaderDevice::IsUnsupported(std::uint8_t command) const {
  // This list is tested first, so it can refuse even the signature query, which UnsupportedAll
  // spares.
  if (faults_.Unsupported.count(command) != 0) return true;
  const auto known = static_cast<LoaderCommand>(command);
  // "all" spares the signature query: a device that cannot be identified would never
  // show the user its unsupported replies.
  if (faults_.UnsupportedAll && known != LoaderCommand::Signature) return true;
  switch (known) {
    case LoaderCommand::Signature:
    case LoaderCommand::WriteFlash:
    case LoaderCommand::ReadEeprom:
    case LoaderCommand::WriteEeprom:
    case LoaderCommand::ReadPage:
      return false;
  }
  return true;
}

void LoaderDevice::Dispatch(std::uint8_t command, std::uint16_t parameter,
                            std::vector<TxSegment>& answer) {
  // Counted before the support check, so refused commands appear in the counters too.
  ++counters_.FramesReceived;
  ++counters_.Commands[command];
  if (IsUnsupported(command)) {
    SendFrame(LoaderReply::Unsupported, 0, {}, answer);
    return;
  }
  switch (static_cast<LoaderCommand>(command)) {
    case LoaderCommand::Signature: {
      // This reply carries no reply code, only the address and three signature bytes, so it
      // bypasses SendFrame and has its own address override.
      const std::uint8_t address = faults_.SignatureAddress.value_or(address_);
      SendBytes(
          {address, static_cast<std::uint8_t>(signature_ >> 16), High(signature_), Low(signature_)},
          {}, answer);
      return;
    }
    case LoaderCommand::WriteFlash:
      StartFlashWrite(parameter, answer);
      return;
    case LoaderCommand::WriteEeprom:
      StartEepromWrite(parameter, answer);
      return;
    case LoaderCommand::ReadPage:
      SendPage(parameter, answer);
      return;
    case LoaderCommand::ReadEeprom:
      SendEeprom(answer);
      return;
  }
}

// Rounds up so that a partial last page counts: 1000 bytes in pages of 128 give 1127 / 128 = 8
// pages, the last holding 104 bytes.
std::size_t LoaderDevice::PageCount() const { return (flash_.size() + pageSize_ - 1) / pageSize_; }

std::vector<int> LoaderDevice::PagesInOrder(int lastPage, PageOrder order) {
  std::vector<int> pages;
  for (int page = 0; page <= lastPage; ++page) pages.push_back(page);
  if (order == PageOrder::Descending) std::reverse(pages.begin(), pages.end());
  // For lastPage 3 this turns 0, 1, 2, 3 into 1, 2, 3, 0. The list holds at least page 0, so
  // begin() + 1 is valid.
  if (order == PageOrder::ZeroLast) std::rotate(pages.begin(), pages.begin() + 1, pages.end());
  return pages;
}

bool LoaderDevice::PageRefused(std::size_t page) const {
  return page >= PageCount() || (faults_.OutOfRangeFromPage >= 0 &&
                                 page >= static_cast<std::size_t>(faults_.OutOfRangeFromPage));
}

void LoaderDevice::StartFlashWrite(std::uint16_t lastPage, std::vector<TxSegment>& answer) {
  // The parameter is the index of the last page, not a count. Only the real flash size is tested
  // here; OutOfRangeFromPage is applied page by page in RequestPage, so with a limit of 2 an
  // ascending write stores pages 0 and 1 before it is refused.
  if (lastPage >= PageCount()) {
    SendFrame(LoaderReply::OutOfRange, lastPage, {}, answer);
    return;
  }
  lastPage_ = lastPage;
  badInARow_ = 0;
  pageOrder_ = PagesInOrder(lastPage, faults_.Order);
  orderAt_ = 0;
  RequestPage(pageOrder_.front(), {}, answer);
}

void LoaderDevice::RequestPage(int page, std::chrono::nanoseconds after,
                               std::vector<TxSegment>& answer) {
  if (PageRefused(static_cast<std::size_t>(page))) {
    EndWrite(LoaderReply::OutOfRange, static_cast<std::uint16_t>(page), after, answer);
    return;
  }
  if (SendFrame(LoaderReply::Request, static_cast<std::uint16_t>(page), after, answer))
    ++counters_.PageRequests[page];
  // The device waits for the block even if the request was suppressed by silence. A full page is
  // expected also for a partial last page; FinishFlashPage drops the excess.
  ExpectBlock(BlockKind::FlashPage, page, pageSize_);
}

void LoaderDevice::StartEepromWrite(std::uint16_t count, std::vector<TxSegment>& answer) {
  if (count > eeprom_.size()) {
    SendFrame(LoaderReply::OutOfRange, count, {}, answer);
    return;
  }
  badInARow_ = 0;
  RequestEeprom(count, {}, answer);
}

void LoaderDevice::RequestEeprom(std::size_t count, std::chrono::nanoseconds after,
                                 std::vector<TxSegment>& answer) {
  if (SendFrame(LoaderReply::Request, static_cast<std::uint16_t>(count), after, answer))
    ++counters_.EepromRequests;
  // A count of 0 is valid: the block is then just its two checksum bytes, both 0.
  ExpectBlock(BlockKind::Eeprom, 0, count);
}

void LoaderDevice::ExpectBlock(BlockKind kind, int page, std::size_t count) {
  state_ = State::Block;
  blockKind_ = kind;
  blockPage_ = page;
  blockExpected_ = count;
  block_.clear();
}

void LoaderDevice::OnBlockByte(std::uint8_t byte, std::vector<TxSegment>& answer) {
  block_.push_back(byte);
  if (block_.size() < blockExpected_ + 2) return;
  // As with commands, the device stops taking bytes first; a request for another block sets Block
  // again.
  state_ = State::Ignoring;
  ++counters_.BlocksReceived;
  const std::uint16_t received =
      static_cast<std::uint16_t>(block_[blockExpected_] | block_[blockExpected_ + 1] << 8);
  if (LoaderChecksum(block_.data(), blockExpected_) != received) {
    BadBlock(answer);
    return;
  }
  badInARow_ = 0;
  if (blockKind_ == BlockKind::FlashPage) {
    FinishFlashPage(answer);
  } else {
    FinishEeprom(answer);
  }
}

void LoaderDevice::BadBlock(std::vector<TxSegment>& answer) {
  ++counters_.BadBlocks;
  const bool flash = blockKind_ == BlockKind::FlashPage;
  // The first and second bad block in a row bring a new request, the third ends the write. A good
  // block in between resets the count.
  if (++badInARow_ >= MaxBadBlocksInARow) {
    // The address is cut to the 16 bits a reply can carry: page 600 of 128 bytes starts at 76800
    // and is reported as 11264.
    const std::size_t firstByte = flash ? static_cast<std::size_t>(blockPage_) * pageSize_ : 0;
    EndWrite(LoaderReply::WriteError, static_cast<std::uint16_t>(firstByte & 0xFFFF), {}, answer);
  } else if (flash) {
    RequestPage(blockPage_, {}, answer);
  } else {
    RequestEeprom(blockExpected_, {}, answer);
  }
}

void LoaderDevice::FinishFlashPage(std::vector<TxSegment>& answer) {
  const std::size_t begin = static_cast<std::size_t>(blockPage_) * pageSize_;
  const std::size_t end = std::min(begin + pageSize_, flash_.size());
  const long failAt = faults_.FlashWriteErrorAt;
  if (failAt >= 0 && static_cast<std::size_t>(failAt) >= begin &&
      static_cast<std::size_t>(failAt) < end) {
    // Bytes before the failing one are kept. With failAt 300 and 128-byte pages, page 2 starts at
    // 256, so 44 bytes are stored and 300 is reported.
    const std::size_t written = static_cast<std::size_t>(failAt) - begin;
    Store(flash_, written_.Flash, block_, begin, written);
    EndWrite(LoaderReply::WriteError, static_cast<std::uint16_t>(failAt & 0xFFFF),
             timings_.PageWrite, answer);
    return;
  }
  Store(flash_, written_.Flash, block_, begin, end - begin);
  // The position advances only after a good page is stored, so a repeated request asks for the
  // same page. The page write time delays the next request or the final reply.
  if (++orderAt_ == pageOrder_.size()) {
    EndWrite(LoaderReply::Done, 0, timings_.PageWrite, answer);
  } else {
    RequestPage(pageOrder_[orderAt_], timings_.PageWrite, answer);
  }
}

void LoaderDevice::FinishEeprom(std::vector<TxSegment>& answer) {
  const std::size_t count = blockExpected_;
  const long failAt = faults_.EepromWriteErrorAt;
  if (failAt >= 0 && static_cast<std::size_t>(failAt) < count) {
    const std::size_t written = static_cast<std::size_t>(failAt);
    Store(eeprom_, written_.Eeprom, block_, 0, written);
    EndWrite(LoaderReply::WriteError, static_cast<std::uint16_t>(failAt & 0xFFFF),
             timings_.EepromByte * static_cast<long>(written + 1), answer);
    return;
  }
  Store(eeprom_, written_.Eeprom, block_, 0, count);
  EndWrite(LoaderReply::Done, 0, timings_.EepromByte * static_cast<long>(count), answer);
}

void LoaderDevice::EndWrite(LoaderReply reply, std::uint16_t parameter,
                            std::chrono::nanoseconds after, std::vector<TxSegment>& answer) {
  SendFrame(reply, parameter, after, answer);
  Reset();
  // Set even when silence suppressed the reply, because memory may have changed all the same.
  writeEnded_ = true;
}

void LoaderDevice::SendPage(std::uint16_t page, std::vector<TxSegment>& answer) {
  if (PageRefused(page)) {
    SendFrame(LoaderReply::OutOfRange, page, {}, answer);
    return;
  }
  // A suppressed frame also suppresses its block. Once the frame is out the block follows, even if
  // that frame used up StopAfterFrames.
  if (!SendFrame(LoaderReply::PageFollows, page, {}, answer)) return;
  ++counters_.PageReads[page];
  // A last page that reaches past the end of the flash goes out padded as erased.
  std::vector<std::uint8_t> data(pageSize_, 0xFF);
  const std::size_t begin = static_cast<std::size_t>(page) * pageSize_;
  const std::size_t end = std::min(begin + pageSize_, flash_.size());
  std::copy(flash_.begin() + static_cast<std::ptrdiff_t>(begin),
            flash_.begin() + static_cast<std::ptrdiff_t>(end), data.begin());
  SendBlock(data, page, answer);
}

void LoaderDevice::SendEeprom(std::vector<TxSegment>& answer) {
  if (!SendFrame(LoaderReply::EepromFollows, 0, {}, answer)) return;
  // Page -1 marks an EEPROM block, so a checksum fault tied to a flash page never matches it.
  SendBlock(eeprom_, -1, answer);
}

bool LoaderDevice::Silent() const {
  return faults_.NoAnswer ||
         (faults_.StopAfterFrames >= 0 && counters_.FramesSent >= faults_.StopAfterFrames);
}

bool LoaderDevice::SendFrame(LoaderReply code, std::uint16_t parameter,
                             std::chrono::nanoseconds after, std::vector<TxSegment>& answer) {
  const std::uint8_t address = faults_.ReplyAddress.value_or(address_);
  return SendBytes({address, static_cast<std::uint8_t>(code), High(parameter), Low(parameter)},
                   after, answer);
}

bool LoaderDevice::SendBytes(std::vector<std::uint8_t> frame, std::chrono::nanoseconds after,
                             std::vector<TxSegment>& answer) {
  if (Silent()) return false;
  ++counters_.FramesSent;
  answer.push_back({after + timings_.ReplyDelay, std::move(frame)});
  return true;
}

void LoaderDevice::SendBlock(const std::vector<std::uint8_t>& data, int page,
                             std::vector<TxSegment>& answer) {
  std::uint16_t checksum = LoaderChecksum(data.data(), data.size());
  if (faults_.BadChecksumBlocks > 0 &&
      (faults_.BadChecksumPage < 0 || faults_.BadChecksumPage == page)) {
    // Used up per block sent, so a host that asks again gets a good checksum once the count
    // reaches 0.
    --faults_.BadChecksumBlocks;
    checksum = static_cast<std::uint16_t>(checksum + 1);
  }
  std::vector<std::uint8_t> bytes = data;
  bytes.push_back(Low(checksum));
  bytes.push_back(High(checksum));
  // The clamp keeps a negative Overrun from turning into a huge unsigned count.
  bytes.insert(bytes.end(), static_cast<std::size_t>(std::max(faults_.Overrun, 0)),
               std::uint8_t{0x00});
  ++counters_.BlocksSent;

  // Sorted as a copy, leaving the configured faults untouched. The loop below needs ascending
  // cuts, since each piece starts where the last one ended.
  std::vector<std::size_t> cuts = faults_.SplitAt;
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::size_t from = 0;
  std::chrono::nanoseconds delay = AckGap();
  for (std::size_t cut : cuts) {
    // Skips offsets that would make an empty piece or lie past the end. For 130 bytes and cuts 0,
    // 128, 129, 200 the pieces are 128, 1 and 1 bytes long.
    if (cut <= from || cut >= bytes.size()) continue;
    answer.push_back(
        {delay, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(cut))});
    from = cut;
    delay = SplitPause();
  }
  answer.push_back({delay, std::vector<std::uint8_t>(
                               bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end())});
}

std::chrono::nanoseconds LoaderDevice::AckGap() const {
  if (timings_.AckGap) return *timings_.AckGap;
  // A character time of 1 ms gives 6 ms; 0.2 ms would give 1.2 ms and is raised to 2 ms, as is the
  // initial character time of 0.
  return std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(2), characterTime_ * 6);
}

std::chrono::nanoseconds LoaderDevice::SplitPause() const {
  return faults_.SplitPause.value_or(AckGap() * 2);
}
