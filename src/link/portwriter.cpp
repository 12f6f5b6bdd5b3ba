#include "link/portwriter.h"

#include "platform/pause.h"

namespace {
// How often Stop wakes a blocked write again in case the reader took the wake-up.
constexpr std::chrono::milliseconds WakeRepeat{50};
}  // namespace

PortWriter::PortWriter(SerialDevice& device, const std::uint8_t* buffer,
                       std::function<void()> onFailure)
    : device_(device),
      buffer_(buffer),
      onFailure_(std::move(onFailure)),
      thread_([this] { Loop(); }) {}

PortWriter::~PortWriter() { Stop(); }

bool PortWriter::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || (!handed_ && !writing_); });
  return !failed_;
}

void PortWriter::Write(std::int32_t count, Clock::time_point notBefore) {
  Hand({count, notBefore, false, {}});
}

void PortWriter::WriteFrame(std::int32_t count, std::chrono::microseconds pause,
                            Clock::time_point notBefore) {
  Hand({count, notBefore, true, pause});
}

void PortWriter::Hand(const Job& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  job_ = job;
  handed_ = true;
  changed_.notify_all();
}

void PortWriter::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  // A write the line does not take ends only when the device is woken; the reader,
  // waiting on the same device, may take a wake-up first, so it is repeated.
  while (!finished_) {
    if (writing_) device_.Interrupt();
    changed_.wait_for(lock, WakeRepeat, [this] { return finished_; });
  }
  lock.unlock();
  thread_.join();
}

void PortWriter::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || handed_; });
    if (stopping_) break;
    handed_ = false;
    writing_ = true;
    const Job job = job_;
    lock.unlock();
    // A failed write is not reported here: the next send finds it in WaitIdle.
    const bool written = Run(job);
    lock.lock();
    if (!written && !stopping_) {
      failed_ = true;
      if (onFailure_) onFailure_();
    }
    writing_ = false;
    changed_.notify_all();
  }
  finished_ = true;
  changed_.notify_all();
}

// A Stop that comes during one of the pauses drops what is not yet written.
bool PortWriter::Run(const Job& job) {
  PauseUntil(job.NotBefore);
  if (job.Count <= 0 || Stopping()) return true;
  const auto count = static_cast<std::size_t>(job.Count);
  if (!job.Frame) return device_.Write(buffer_, count);
  if (!device_.Write(buffer_, 1)) return false;
  // A line that fails in the drain is found by the parity switch or the write after it.
  device_.Drain();
  Pause(job.Pause);
  if (Stopping()) return true;
  return device_.SetParity(Parity::Space) && device_.Write(buffer_ + 1, count - 1);
}

bool PortWriter::Stopping() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}
