/*
 * Plays the far end of a serial line in memory, with one mutex guarding the state that the test,
 * the host's writer and its reader share. Bytes from Write are recorded and assembled into command
 * frames; signature queries are answered on the spot, other frames go to the responder. Answers
 * wait in a queue of chunks, from which Read hands them out and then reports a timeout as the end
 * of each piece. The read after that timeout marks the piece as processed.
 */
#include "scripteddevice.h"

void ScriptedDevice::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void ScriptedDevice::SetCharacterTime(std::chrono::microseconds time) {
  std::lock_guard lock(mutex_);
  characterTime_ = time;
}

void ScriptedDevice::SetAnswerSignature(bool answer) {
  std::lock_guard lock(mutex_);
  answerSignature_ = answer;
}

void ScriptedDevice::SkipSignatureQueries(int count) {
  std::lock_guard lock(mutex_);
  queriesToSkip_ = count;
}

void ScriptedDevice::BreakAfterFrames(int frames) {
  std::lock_guard lock(mutex_);
  breakAfterFrames_ = frames;
  // The limit may already be reached when it is set; then the port breaks at once instead of at
  // the next frame.
  if (static_cast<int>(frames_.size()) >= frames) broken_ = true;
}

int ScriptedDevice::Push(Chunk chunk) {
  int number = 0;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(chunk));
    number = ++queued_;
  }
  wake_.notify_all();
  return number;
}

std::vector<ScriptedDevice::Sent> ScriptedDevice::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

std::vector<CommandFrame> ScriptedDevice::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

ScriptedDevice::Chunk ScriptedDevice::BytesAfterLastFrame() const {
  std::lock_guard lock(mutex_);
  Chunk bytes;
  // lastFrameEnd_ is the position in written_ just behind the last complete frame. It is 0 before
  // the first one, so then everything written is returned.
  for (std::size_t i = lastFrameEnd_; i < written_.size(); ++i) bytes.push_back(written_[i].Byte);
  return bytes;
}

int ScriptedDevice::ChunksDone() const {
  std::lock_guard lock(mutex_);
  return chunksDone_;
}

int ScriptedDevice::Pending() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(pending_.size());
}

bool ScriptedDevice::Open(const std::string&, std::int32_t) {
  std::lock_guard lock(mutex_);
  open_ = true;
  interrupted_ = false;
  return true;
}

void ScriptedDevice::Close() {
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    // Stays set until the next Open, so a reader that comes back after the close does not wait for
    // data.
    interrupted_ = true;
  }
  wake_.notify_all();
}

bool ScriptedDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool ScriptedDevice::SetParity(Parity parity) {
  std::lock_guard lock(mutex_);
  if (broken_) return false;
  parity_ = parity;
  return true;
}

bool ScriptedDevice::Write(const std::uint8_t* data, std::size_t count) {
  std::vector<CommandFrame> complete;
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    if (broken_) return false;
    for (std::size_t i = 0; i < count; ++i) TakeByte(data[i], complete);
    // Copied so that it can be called after the lock is released. A responder usually calls Push,
    // which takes the same non-recursive mutex and would deadlock here.
    responder = responder_;
  }
  for (const auto& frame : complete) {
    if (frame.Command == CMD_SIGNATURE) continue;
    if (responder) responder(*this, frame);
  }
  return true;
}

void ScriptedDevice::TakeByte(std::uint8_t byte, std::vector<CommandFrame>& complete) {
  // Mark parity is the ninth bit that opens a frame. Such a byte always starts a new frame, even
  // when an earlier one is incomplete.
  const bool ninth = parity_ == Parity::Mark;
  written_.push_back({byte, ninth});
  if (ninth) {
    inFrame_ = true;
    frameBytes_.assign(1, byte);
    return;
  }
  // Bytes outside a frame belong to a block; they are kept in written_ and not interpreted.
  if (!inFrame_) return;
  frameBytes_.push_back(byte);
  if (frameBytes_.size() < FrameBytes) return;
  inFrame_ = false;
  // The parameter comes high byte first: 0x10 0x00 gives 4096.
  const CommandFrame frame(frameBytes_[0], frameBytes_[1], (frameBytes_[2] << 8) | frameBytes_[3]);
  frames_.push_back(frame);
  // The frame that reaches the limit is still taken and its Write succeeds; the next SetParity or
  // Write is the first to fail.
  if (breakAfterFrames_ >= 0 && static_cast<int>(frames_.size()) >= breakAfterFrames_)
    broken_ = true;
  lastFrameEnd_ = written_.size();
  complete.push_back(frame);
  // Queries to be skipped are used up first, whatever answerSignature_ says. Queries for another
  // address are neither counted nor answered.
  if (frame.Command == CMD_SIGNATURE && frame.Address == address_ && queriesToSkip_ > 0) {
    --queriesToSkip_;
  } else if (frame.Command == CMD_SIGNATURE && frame.Address == address_ && answerSignature_) {
    // The address and then the signature, high byte first: address 5 with 0x1E950F gives 05 1E 95
    // 0F.
    pending_.push_back({address_, static_cast<std::uint8_t>(signature_ >> 16),
                        static_cast<std::uint8_t>(signature_ >> 8),
                        static_cast<std::uint8_t>(signature_)});
    // Counted like a pushed chunk, so that the numbers Push returns keep matching ChunksDone.
    ++queued_;
    wake_.notify_all();
  }
}

ReadResult ScriptedDevice::Read(std::uint8_t* buffer, std::size_t max,
                                std::chrono::microseconds timeout) {
  std::unique_lock lock(mutex_);
  if (closing_) {
    // Ends the chunk just handed over, as the line's quiet time would.
    closing_ = false;
    processing_ = true;
    return {ReadStatus::Timeout, 0};
  }
  // Coming back for more shows that the host is done with the last piece. It counts only if that
  // piece emptied its chunk: 22 bytes read with a max of 16 take two rounds but count once.
  if (processing_) {
    processing_ = false;
    if (chunkEmptied_) ++chunksDone_;
    chunkEmptied_ = false;
  }
  const auto ready = [this] { return !pending_.empty() || interrupted_; };
  // A negative timeout means waiting without limit.
  if (timeout.count() < 0) {
    wake_.wait(lock, ready);
  } else if (!wake_.wait_for(lock, timeout, ready)) {
    return {ReadStatus::Timeout, 0};
  }
  if (interrupted_) {
    // While the port is open an interrupt ends one read and is then used up; after Close it stays
    // set and ends every later one. It goes before queued chunks, which remain queued.
    interrupted_ = !open_;
    return {ReadStatus::Interrupted, 0};
  }
  Chunk& chunk = pending_.front();
  const std::size_t count = std::min(max, chunk.size());
  std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count), buffer);
  chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
  chunkEmptied_ = chunk.empty();
  if (chunkEmptied_) pending_.pop_front();
  closing_ = true;
  return {ReadStatus::Data, count};
}

void ScriptedDevice::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}

std::chrono::microseconds ScriptedDevice::CharacterTime() const {
  std::lock_guard lock(mutex_);
  return characterTime_;
}

std::chrono::microseconds ScriptedDevice::ChunkGap() const {
  return std::chrono::microseconds(1000);
}
