#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "link/chunkhandover.h"
#include "serial/serialdevice.h"

// Where the reader puts a chunk: the buffer, its size, the byte count, whether the line
// was quiet for the stale gap before the chunk's first byte, and when its last byte was
// read.
struct ReaderChunk {
  std::uint8_t* Buffer;
  std::int32_t Size;
  std::int32_t& Count;
  bool& AfterQuiet;
  std::chrono::steady_clock::time_point& LastByteAt;
  bool& LineFailed;  // set, with no bytes, for the hand-over that reports a failed line
};

// The port's reader thread. It waits without limit for a first byte, then keeps
// reading until the line has been quiet for the chunk gap or the buffer is full (the
// rest comes in the next chunk), sets the count, has the chunk processed through the
// hand-over and waits for that to end, then zero-fills the buffer and reads again.
// Before it waits without limit it waits for the stale gap: a chunk that comes after
// that tells the receivers that the line was quiet (a frame begun before is stale).
// A device that fails (hang-up, an unplugged adapter) is reported at once through the
// hand-over (LineFailed); should the processing keep the port open, it is retried after
// a growing back-off instead of in a tight loop.
class PortReader {
 public:
  static constexpr std::chrono::milliseconds FirstBackOff{200};
  static constexpr std::chrono::milliseconds LongestBackOff{3200};

  PortReader(SerialDevice& device, const ReaderChunk& chunk, std::chrono::microseconds gap,
             std::chrono::microseconds staleGap, ChunkHandover& handover);
  ~PortReader();  // stops the thread
  PortReader(const PortReader&) = delete;
  PortReader& operator=(const PortReader&) = delete;

  // Ends the thread, also while it waits for the device or for a chunk's processing.
  void Stop();
  // Any thread: the line failed on the sending side (a write the device refused). The
  // reader wakes and reports it as if its own read had failed, so the exchange ends at
  // once instead of waiting for an answer that cannot come.
  void ReportFailure();
  // Any thread: the next chunk is complete once it holds this many bytes (0: only the
  // line's quiet ends it). A complete chunk is handed over after a short wait for a
  // byte that follows at once (a device that sends too much must still show), not
  // after the whole chunk gap.
  void Await(std::int32_t bytes);

 private:
  void Loop();
  // Reads on after the first bytes; the count gathered so far and in the end.
  std::size_t Gather(std::size_t count);
  // The first read of a chunk: the stale gap first, then without limit.
  ReadResult First(bool& afterQuiet);
  // A device read that notes when it brought bytes.
  ReadResult ReadStamped(std::uint8_t* into, std::size_t room, std::chrono::microseconds timeout);
  void BackOff(std::chrono::milliseconds time);

  SerialDevice& device_;
  std::uint8_t* buffer_;
  const std::size_t size_;
  std::int32_t& count_;
  bool& afterQuiet_;
  std::chrono::steady_clock::time_point& lastByteAt_;
  bool& lineFailed_;
  const std::chrono::microseconds gap_;
  const std::chrono::microseconds staleGap_;
  // The wait for a byte right after a complete chunk: two character times.
  const std::chrono::microseconds tail_;
  ChunkHandover& handover_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> failedElsewhere_{false};
  std::atomic<std::int32_t> awaited_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};
