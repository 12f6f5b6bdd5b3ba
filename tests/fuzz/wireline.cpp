#include "wireline.h"

#include <cerrno>

#include "link/frames.h"

using namespace std::chrono_literals;

namespace {
// The line time of one character and the least quiet time before each send of the host
// (its pauses are 4 ms and more), so that the loader sees a plausible line.
constexpr std::chrono::nanoseconds Character = 100us;
constexpr std::chrono::nanoseconds BeforeSend = 5ms;

std::uint8_t Flipped(std::uint8_t byte, std::uint8_t mask) {
  return static_cast<std::uint8_t>(byte ^ (mask != 0 ? mask : 1));
}
}  // namespace

WireLine::WireLine(const LoaderSetup& setup, const LoaderSetup& second, const WireScript& script)
    : script_(script), loader_(setup), second_(second), pieces_(script.Pieces) {
  loader_.SetCharacterTime(Character);
  second_.SetCharacterTime(Character);
}

bool WireLine::Open(const std::string&, std::int32_t) {
  std::lock_guard lock(mutex_);
  open_ = true;
  interrupted_ = false;
  return true;
}

void WireLine::Close() {
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    interrupted_ = true;
  }
  changed_.notify_all();
}

bool WireLine::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool WireLine::SetParity(Parity parity) {
  std::lock_guard lock(mutex_);
  parity_ = parity;
  return open_ && !failed_;
}

bool WireLine::Drain() {
  std::lock_guard lock(mutex_);
  return !failed_;
}

int WireLine::LastErrno() const {
  std::lock_guard lock(mutex_);
  return failed_ ? EIO : 0;
}

bool WireLine::Write(const std::uint8_t* data, std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    if (!open_ || failed_) return false;
    lineTime_ += BeforeSend;
    const bool address = parity_ == Parity::Mark;
    // A send with SPACE parity that does not follow an address byte is a data block.
    const bool block = !address && !afterAddress_;
    afterAddress_ = address;
    for (std::size_t i = 0; i < count; ++i) FromHost(data[i], address, block);
  }
  changed_.notify_all();
  return true;
}

void WireLine::FromHost(std::uint8_t byte, bool ninthBit, bool inBlock) {
  const bool damaged = script_.ToDevice && fromHost_++ == script_.DamageAt &&
                       !(inBlock && script_.Kind == WireScript::Damage::Insert);
  if (failed_) return;
  if (!damaged) {
    ToLoader(byte, ninthBit);
    return;
  }
  switch (script_.Kind) {
    case WireScript::Damage::LineFails:
      failed_ = true;
      return;
    case WireScript::Damage::None:
      ToLoader(byte, ninthBit);
      return;
    case WireScript::Damage::Flip:
      ToLoader(Flipped(byte, script_.DamageValue), ninthBit);
      return;
    case WireScript::Damage::Replace:
      ToLoader(script_.DamageValue, ninthBit);
      return;
    case WireScript::Damage::Drop:
      return;
    case WireScript::Damage::Insert:
      ToLoader(script_.DamageValue, ninthBit);
      ToLoader(byte, ninthBit);
      return;
    case WireScript::Damage::NinthBit:
      ToLoader(byte, !ninthBit);
      return;
  }
}

void WireLine::ToLoader(std::uint8_t byte, bool ninthBit) {
  lineTime_ += Character;
  std::vector<TxSegment> answer;
  // The adapter hears what is on the line as it goes out, before any device answers.
  if (script_.Scale.Echo) answer.push_back(TxSegment{std::chrono::nanoseconds{0}, {byte}});
  loader_.Receive(byte, ninthBit, lineTime_, answer);
  if (script_.Scale.SecondDevice) second_.Receive(byte, ninthBit, lineTime_, answer);
  ToHost(answer);
}

void WireLine::ToHost(std::vector<TxSegment>& answer) {
  for (TxSegment& segment : answer) {
    // The loader sends each frame and signature reply as a burst of its own; a longer
    // burst is a data block (a page or the EEPROM, 10 bytes and more here).
    const bool block = segment.Bytes.size() != FrameBytes;
    std::vector<std::uint8_t> burst;
    for (std::uint8_t byte : segment.Bytes) {
      const bool damaged = !script_.ToDevice && toHost_++ == script_.DamageAt &&
                           !(block && script_.Kind == WireScript::Damage::Insert);
      if (failed_) break;
      if (!damaged) {
        burst.push_back(byte);
        continue;
      }
      switch (script_.Kind) {
        case WireScript::Damage::LineFails:
          failed_ = true;
          break;
        case WireScript::Damage::None:
        case WireScript::Damage::NinthBit:  // the host reads bytes whatever their parity
          burst.push_back(byte);
          break;
        case WireScript::Damage::Flip:
          burst.push_back(Flipped(byte, script_.DamageValue));
          break;
        case WireScript::Damage::Replace:
          burst.push_back(script_.DamageValue);
          break;
        case WireScript::Damage::Drop:
          break;
        case WireScript::Damage::Insert:
          burst.push_back(script_.DamageValue);
          burst.push_back(byte);
          break;
      }
    }
    pieces_.Queue(burst);
  }
}

// The reader's calls: a first read of a chunk (with the stale gap as its time-out, or
// without limit after it) waits for the device's next bytes; a read that gathers a begun
// chunk finds the chunk ended unless the next piece is joined to it.
ReadResult WireLine::Read(std::uint8_t* buffer, std::size_t max,
                          std::chrono::microseconds timeout) {
  std::unique_lock lock(mutex_);
  if (failed_ && pieces_.Empty()) {
    // What came before the line died still reaches the host; then every read fails.
    inChunk_ = false;
    if (interrupted_) {
      interrupted_ = !open_;
      return {ReadStatus::Interrupted, 0};
    }
    return {ReadStatus::Failed, 0};
  }
  if (inChunk_) {
    if (!interrupted_ && !pieces_.Empty() && pieces_.Next().Mode == WirePieces::Start::Joined)
      return Hand(buffer, max);
    inChunk_ = false;
    return {ReadStatus::Timeout, 0};
  }
  changed_.wait(lock, [this] { return interrupted_ || failed_ || !pieces_.Empty(); });
  if (failed_ && !interrupted_ && pieces_.Empty()) return {ReadStatus::Failed, 0};
  if (interrupted_) {
    interrupted_ = !open_;
    return {ReadStatus::Interrupted, 0};
  }
  if (timeout.count() >= 0 && pieces_.Next().Mode == WirePieces::Start::AfterQuiet) {
    // The line is quiet for the whole time-out; the reader then waits without limit.
    return {ReadStatus::Timeout, 0};
  }
  return Hand(buffer, max);
}

ReadResult WireLine::Hand(std::uint8_t* buffer, std::size_t max) {
  inChunk_ = true;
  return {ReadStatus::Data, pieces_.Take(buffer, max)};
}

void WireLine::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

std::chrono::microseconds WireLine::CharacterTime() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(Character);
}

std::chrono::microseconds WireLine::ChunkGap() const { return 1ms; }

std::vector<std::uint8_t> WireLine::Flash() const {
  std::lock_guard lock(mutex_);
  return loader_.Flash();
}

std::vector<std::uint8_t> WireLine::Eeprom() const {
  std::lock_guard lock(mutex_);
  return loader_.Eeprom();
}

std::vector<std::uint8_t> WireLine::SecondFlash() const {
  std::lock_guard lock(mutex_);
  return second_.Flash();
}

std::vector<std::uint8_t> WireLine::SecondEeprom() const {
  std::lock_guard lock(mutex_);
  return second_.Eeprom();
}

int WireLine::SecondFramesReceived() const {
  std::lock_guard lock(mutex_);
  return second_.Counters().FramesReceived;
}

int WireLine::CommandsTaken(std::uint8_t code) const {
  std::lock_guard lock(mutex_);
  const auto& commands = loader_.Counters().Commands;
  const auto found = commands.find(code);
  return found == commands.end() ? 0 : found->second;
}
