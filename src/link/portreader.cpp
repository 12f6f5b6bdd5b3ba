/*
 * Turns the device's byte stream into chunks on a thread of its own. Loop takes the first bytes
 * from First, lets Gather extend them until the line falls quiet, then publishes count and quiet
 * flag through the references it was given and blocks in the hand-over until they are processed.
 * Other threads steer it through atomics (Await, ReportFailure) and end it through Stop.
 */
#include "link/portreader.h"

#include <algorithm>
#include <cstring>

#include "platform/precisetimers.h"

namespace {
constexpr std::chrono::microseconds Forever{-1};
// How often Stop wakes a device read again in case one wake-up came too early.
constexpr std::chrono::milliseconds WakeRepeat{50};
}  // namespace

// With a gap of 400 µs, a character time of 100 µs gives a tail of 200 µs; one of 300 µs is capped
// at 400. The thread member is declared last, so Loop starts with every other member initialised.
PortReader::PortReader(SerialDevice& device, const ReaderChunk& chunk,
                       std::chrono::microseconds gap, std::chrono::microseconds staleGap,
                       ChunkHandover& handover)
    : device_(device),
      buffer_(chunk.Buffer),
      size_(static_cast<std::size_t>(chunk.Size)),
      count_(chunk.Count),
      afterQuiet_(chunk.AfterQuiet),
      lastByteAt_(chunk.LastByteAt),
      lineFailed_(chunk.LineFailed),
      gap_(gap),
      staleGap_(staleGap),
      tail_(std::min(gap, 2 * device.CharacterTime())),
      handover_(handover),
      thread_([this] { Loop(); }) {}

PortReader::~PortReader() { Stop(); }

void PortReader::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  handover_.Cancel();
  // The reader thread itself may get here through the processing; joining itself would deadlock.
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_) {
    device_.Interrupt();
    changed_.wait_for(lock, WakeRepeat, [this] { return finished_.load(); });
  }
  lock.unlock();
  thread_.join();
}

void PortReader::Loop() {
  // The chunk gap is a fraction of a millisecond: waits for it end on time.
  UsePreciseTimers();
  std::chrono::milliseconds backOff = FirstBackOff;
  while (!stopping_) {
    bool afterQuiet = false;
    const ReadResult first =
        failedElsewhere_ ? ReadResult{ReadStatus::Failed, 0} : First(afterQuiet);
    if (first.Status == ReadStatus::Failed || failedElsewhere_.exchange(false)) {
      count_ = 0;
      lineFailed_ = true;
      const bool processed = handover_.Run();
      lineFailed_ = false;
      if (!processed) break;
      BackOff(backOff);
      // Repeated failures wait 200, 400, 800, 1600, then 3200 ms each; the next data resets this.
      backOff = std::min(backOff * 2, LongestBackOff);
      continue;
    }
    if (first.Status != ReadStatus::Data || first.Count == 0) continue;
    backOff = FirstBackOff;
    const std::size_t count = Gather(first.Count);
    if (stopping_) break;
    count_ = static_cast<std::int32_t>(count);
    afterQuiet_ = afterQuiet;
    if (!handover_.Run()) break;
    // Only after Run has returned, since the processing reads this same buffer.
    std::memset(buffer_, 0, size_);
    count_ = 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

ReadResult PortReader::First(bool& afterQuiet) {
  const ReadResult probe = ReadStamped(buffer_, size_, staleGap_);
  if (probe.Status != ReadStatus::Timeout) return probe;
  afterQuiet = true;
  return ReadStamped(buffer_, size_, Forever);
}

ReadResult PortReader::ReadStamped(std::uint8_t* into, std::size_t room,
                                   std::chrono::microseconds timeout) {
  const ReadResult result = device_.Read(into, room, timeout);
  // Read back from the device, the bytes are on the line no later than now: a pause
  // counted from here is never shorter on the wire.
  if (result.Status == ReadStatus::Data && result.Count > 0)
    lastByteAt_ = std::chrono::steady_clock::now();
  return result;
}

// The awaited count is read anew each round, so an Await made meanwhile counts. With 4 awaited and
// 4 gathered, only the tail is waited for. A failed read merely ends the chunk: what was gathered
// is still handed over.
std::size_t PortReader::Gather(std::size_t count) {
  while (count < size_ && !stopping_) {
    const std::int32_t awaited = awaited_;
    const bool complete = awaited > 0 && count >= static_cast<std::size_t>(awaited);
    const ReadResult more = ReadStamped(buffer_ + count, size_ - count, complete ? tail_ : gap_);
    if (more.Status != ReadStatus::Data) break;
    count += more.Count;
  }
  return count;
}

void PortReader::Await(std::int32_t bytes) { awaited_ = bytes; }

void PortReader::ReportFailure() {
  // Set before the wake-up, so that the woken reader finds it.
  failedElsewhere_ = true;
  device_.Interrupt();
}

void PortReader::BackOff(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, time, [this] { return stopping_.load(); });
}
