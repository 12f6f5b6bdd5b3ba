/*
 * Plays a serial line in memory, with one mutex over all state and one condition variable that
 * wakes every waiter to test its own condition again. Fed bursts queue up and leave from the front
 * through Read, while Write records its bytes with the parity then in force. Interrupt breaks into
 * both: Read uses up the flag, and a held Write notices the flag or a changed count. Error numbers
 * set by the Fail methods stay in force until set back to 0. Open and Close keep the recorded
 * writes and the bursts still queued.
 */
#include "fakeserialdevice.h"

#include <algorithm>
#include <cstdio>

namespace {
// Bounds each Wait method, so a condition that never comes gives false instead of hanging the test
// run.
constexpr std::chrono::seconds Patience{10};

std::string Hex(const std::uint8_t* data, std::size_t count) {
  std::string text;
  // Four characters hold the longest piece: a space, two digits and the terminating zero. The
  // bytes 05 and FB become "05 FB".
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", data[i]);
    text += digits;
  }
  return text;
}
}  // namespace

char ParityLetter(Parity parity) {
  switch (parity) {
    case Parity::Mark:
      return 'M';
    case Parity::Space:
      return 'S';
    case Parity::None:
      break;
  }
  return 'N';
}

bool FakeSerialDevice::Open(const std::string&, std::int32_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (openError_ != 0) {
    lastErrno_ = openError_;
    return false;
  }
  open_ = true;
  parity_ = Parity::None;
  return true;
}

// Ends no wait by itself: the conditions in Read and Write do not look at open_, so a blocked
// thread needs Interrupt.
void FakeSerialDevice::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  changed_.notify_all();
}

bool FakeSerialDevice::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

bool FakeSerialDevice::SetParity(Parity parity) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A refused switch leaves parity_ and both records as they were, so Events shows only switches
  // that took effect.
  if (parityError_ != 0) {
    lastErrno_ = parityError_;
    return false;
  }
  parity_ = parity;
  switches_.push_back({parity, Clock::now()});
  events_.push_back(std::string("parity ") + ParityLetter(parity));
  return true;
}

bool FakeSerialDevice::Write(const std::uint8_t* data, std::size_t count) {
  WriteRecord record;
  Responder responder;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Set under the lock, which is given up only inside the wait below: whoever sees writeHeld_
    // true knows that the write is really waiting.
    writeHeld_ = holdWrites_;
    changed_.notify_all();
    // Taken before waiting, because Read may clear interrupted_ before this thread runs again. If
    // the count was 3 and Interrupt makes it 4, the write still ends its wait.
    const std::uint64_t wakeUps = wakeUps_;
    changed_.wait(lock, [&] { return !holdWrites_ || interrupted_ || wakeUps_ != wakeUps; });
    writeHeld_ = false;
    // Tested after the wait, so an error set while the write was held applies to it. A write freed
    // by a wake-up goes on from here and is recorded like any other.
    if (writeError_ != 0) {
      lastErrno_ = writeError_;
      return false;
    }
    record.Bytes.assign(data, data + count);
    record.At = Clock::now();
    record.SentWith = parity_;
    writes_.push_back(record);
    events_.push_back("write " + Hex(data, count));
    responder = responder_;
    changed_.notify_all();
  }
  // Called on copies after the lock is released: a responder that calls Feed takes the same mutex,
  // which is not recursive, and would deadlock inside the block.
  if (responder) responder(*this, record);
  return true;
}

ReadResult FakeSerialDevice::Read(std::uint8_t* buffer, std::size_t max,
                                  std::chrono::microseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++reads_;
  reader_ = ThisThreadId();
  const bool forever = timeout.count() < 0;
  // Only a read without a time-out may begin a burst that was not fed joined. In the middle of a
  // burst it does not wait, as bytes are at hand.
  if (forever && !inBurst_) {
    waitingForever_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return interrupted_ || readsFail_ || !bursts_.empty(); });
    waitingForever_ = false;
    inBurst_ = !bursts_.empty();
  }
  // A wake-up goes before data and is used up by one read; the burst stays queued, and if the wait
  // above began it, the next timed read goes on with it.
  if (interrupted_) {
    interrupted_ = false;
    return {ReadStatus::Interrupted, 0};
  }
  if (readsFail_) {
    ++failedReads_;
    return {ReadStatus::Failed, 0};
  }
  // Burst numbers start at 0, so burstsTaken_ is the number of the front burst. With {1, 2, 3} and
  // then {4} fed by Feed and two bytes a read, timed reads after the first give 3 and then
  // Timeout; had {4} been fed joined, they would give 3 and then 4.
  if (!inBurst_ && !bursts_.empty() && joined_.count(burstsTaken_) != 0) inBurst_ = true;
  if (!inBurst_) return {ReadStatus::Timeout, 0};
  std::vector<std::uint8_t>& burst = bursts_.front();
  const std::size_t count = std::min({max, perRead_, burst.size() - position_});
  std::copy_n(burst.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer);
  position_ += count;
  // The size is compared before pop_front, which ends the life of the burst that the reference
  // names.
  if (position_ == burst.size()) {
    bursts_.pop_front();
    ++burstsTaken_;
    position_ = 0;
    inBurst_ = false;
  }
  changed_.notify_all();
  return {ReadStatus::Data, count};
}

void FakeSerialDevice::Interrupt() {
  std::lock_guard<std::mutex> lock(mutex_);
  interrupted_ = true;
  ++wakeUps_;
  changed_.notify_all();
}

int FakeSerialDevice::LastErrno() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastErrno_;
}

void FakeSerialDevice::FeedJoined(std::vector<std::uint8_t> burst) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (burst.empty()) return;
  // The number this burst will have at the front: with 2 taken and 1 queued it is 3. It must be
  // computed before the push, which changes the size.
  joined_.insert(burstsTaken_ + bursts_.size());
  bursts_.push_back(std::move(burst));
  changed_.notify_all();
}

void FakeSerialDevice::Feed(std::vector<std::uint8_t> burst) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty burst is left out, since Read would report it as Data with a count of 0.
  if (!burst.empty()) bursts_.push_back(std::move(burst));
  changed_.notify_all();
}

void FakeSerialDevice::SetBytesPerRead(std::size_t perRead) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At least 1, or Read would return Data without moving on and the burst would never end.
  perRead_ = std::max<std::size_t>(1, perRead);
}

void FakeSerialDevice::SetReadsFail(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  readsFail_ = fail;
  changed_.notify_all();
}

void FakeSerialDevice::FailOpen(int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  openError_ = error;
}

void FakeSerialDevice::FailSetParity(int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  parityError_ = error;
}

void FakeSerialDevice::FailWrites(int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeError_ = error;
}

void FakeSerialDevice::HoldWrites(bool hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdWrites_ = hold;
  changed_.notify_all();
}

void FakeSerialDevice::SetResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<FakeSerialDevice::WriteRecord> FakeSerialDevice::Writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

std::vector<FakeSerialDevice::ParitySwitch> FakeSerialDevice::ParitySwitches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return switches_;
}

std::vector<FakeSerialDevice::Event> FakeSerialDevice::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

pid_t FakeSerialDevice::Reader() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reader_;
}

std::size_t FakeSerialDevice::Reads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reads_;
}

std::size_t FakeSerialDevice::FailedReads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedReads_;
}

std::size_t FakeSerialDevice::BytesLeft() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t left = 0;
  for (const auto& burst : bursts_) left += burst.size();
  // Cannot go below zero: position_ is above 0 only while a front burst is partly read. Bursts of
  // 4 and 2 bytes with position_ 3 leave 3.
  return left - position_;
}

// The caller must hold mutex_. Both tests are needed: right after a Feed the reader may not have
// woken yet and waitingForever_ is still true, and after the last byte the queue is empty while
// the reader is still busy with it.
bool FakeSerialDevice::Pending() const { return !bursts_.empty() || !waitingForever_; }

bool FakeSerialDevice::WaitDrained() const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, Patience, [this] { return !Pending(); });
}

bool FakeSerialDevice::Drained() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !Pending();
}

bool FakeSerialDevice::WaitBytesLeft(std::size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, Patience, [&] {
    std::size_t left = 0;
    for (const auto& burst : bursts_) left += burst.size();
    return left - position_ <= count;
  });
}

bool FakeSerialDevice::WaitWrites(std::size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, Patience, [&] { return writes_.size() >= count; });
}

bool FakeSerialDevice::WaitWriteHeld() const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, Patience, [this] { return writeHeld_; });
}
