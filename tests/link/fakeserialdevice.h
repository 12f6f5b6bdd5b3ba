#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "serial/serialdevice.h"
#include "threadwait.h"

// A serial device for the port's tests. It records every write with the parity in
// force and the moments of each parity switch, and feeds received bytes as bursts:
// each burst is read as one run of bytes, and a line that has finished a burst stays
// "quiet" for any read with a time-out, so the chunks follow the bursts exactly
// without relying on real time. Every operation is safe from any thread.
class FakeSerialDevice : public SerialDevice {
 public:
  using Clock = std::chrono::steady_clock;

  struct WriteRecord {
    std::vector<std::uint8_t> Bytes;
    Parity SentWith = Parity::None;
    Clock::time_point At;
  };
  struct ParitySwitch {
    Parity To = Parity::None;
    Clock::time_point At;
  };
  // What happened, in order: "parity M", "write 05", ...
  using Event = std::string;
  // Called on the writer thread after each write, for example to feed an answer.
  using Responder = std::function<void(FakeSerialDevice& device, const WriteRecord& write)>;

  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool IsOpen() const override;
  bool SetParity(Parity parity) override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  std::chrono::microseconds CharacterTime() const override { return std::chrono::microseconds(96); }
  std::chrono::microseconds ChunkGap() const override { return std::chrono::microseconds(1000); }
  int LastErrno() const override;

  // Input: a burst of received bytes; a read returns at most perRead bytes of it.
  void Feed(std::vector<std::uint8_t> burst);
  // A burst that follows the one before without a quiet line between them: a read with
  // a time-out finds it (a slow USB adapter's next packet).
  void FeedJoined(std::vector<std::uint8_t> burst);
  void SetBytesPerRead(std::size_t perRead);
  // Every read fails (a hung-up line) while set.
  void SetReadsFail(bool fail);
  // Failures of Open, SetParity and Write, with the errno they report.
  void FailOpen(int error);
  void FailSetParity(int error);
  void FailWrites(int error);
  // While held, a write waits before it takes its bytes (it reads the buffer only
  // once released, so a sender that touched it meanwhile would show).
  void HoldWrites(bool hold);
  void SetResponder(Responder responder);

  std::vector<WriteRecord> Writes() const;
  std::vector<ParitySwitch> ParitySwitches() const;
  std::vector<Event> Events() const;
  std::size_t Reads() const;
  // Reads that returned Failed: the retries of a failing line, without the quiet reads before.
  std::size_t FailedReads() const;
  // The kernel id of the thread that read last (the port's reader).
  pid_t Reader() const;
  std::size_t BytesLeft() const;
  // Waits (10 s at most) until every fed byte has been read and the reader waits for
  // more; true when it does.
  bool WaitDrained() const;
  // The same without waiting.
  bool Drained() const;
  // Waits (10 s at most) until no more than count fed bytes are left unread.
  bool WaitBytesLeft(std::size_t count) const;
  // Waits (10 s at most) until at least count writes have been made.
  bool WaitWrites(std::size_t count) const;
  // True while a write waits for HoldWrites(false).
  bool WaitWriteHeld() const;

 private:
  bool Pending() const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool open_ = false;
  bool interrupted_ = false;
  // Counts the wake-ups: a held write ends on one that comes while it waits, as a
  // write polling the real port's wake-up descriptor does, even when the reader takes
  // that wake-up first.
  std::uint64_t wakeUps_ = 0;
  bool readsFail_ = false;
  bool holdWrites_ = false;
  bool writeHeld_ = false;
  bool waitingForever_ = false;
  int openError_ = 0;
  int parityError_ = 0;
  int writeError_ = 0;
  int lastErrno_ = 0;
  Parity parity_ = Parity::None;
  std::size_t perRead_ = 4098;
  std::size_t reads_ = 0;
  std::size_t failedReads_ = 0;
  pid_t reader_ = 0;
  std::deque<std::vector<std::uint8_t>> bursts_;
  std::size_t burstsTaken_ = 0;   // bursts read to their end so far
  std::set<std::size_t> joined_;  // numbers of the bursts fed joined
  std::size_t position_ = 0;      // in the front burst
  bool inBurst_ = false;          // the front burst has begun
  std::vector<WriteRecord> writes_;
  std::vector<ParitySwitch> switches_;
  std::vector<Event> events_;
  Responder responder_;
};

// The letter tests use for a parity: M, S or N.
char ParityLetter(Parity parity);
