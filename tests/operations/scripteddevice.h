#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "link/frames.h"
#include "serial/serialdevice.h"

// A serial device whose far end is the test: it records every byte the host writes with
// its parity, answers signature queries on its own, and hands the reader the chunks the
// test (or a responder) pushes, each as a chunk by itself. It counts the chunks the
// host has finished processing (the reader asked for more after it), so a test can tell that a
// reply was dropped.
class ScriptedDevice : public SerialDevice {
 public:
  struct Sent {
    std::uint8_t Byte;
    bool NinthBit;
  };
  using Chunk = std::vector<std::uint8_t>;
  // Called (on the host's writer side) with every complete command frame but the
  // signature query; may Push answers.
  using Responder = std::function<void(ScriptedDevice& device, const CommandFrame& frame)>;

  explicit ScriptedDevice(std::uint8_t address = 5, std::uint32_t signature = 0x1E950F)
      : address_(address), signature_(signature) {}

  // Test setup (before the operation starts).
  void SetResponder(Responder responder);
  void SetAnswerSignature(bool answer);
  // The next count signature queries go unanswered, later ones are answered again.
  void SkipSignatureQueries(int count);
  // The time one character takes on the line, as the host reads it (96 us: 115200 baud).
  void SetCharacterTime(std::chrono::microseconds time);
  // Once the host has sent this many command frames (counted from the start), every
  // later parity switch and write fails: the port breaks.
  void BreakAfterFrames(int frames);

  // Queues a chunk for the host; thread-safe. Returns the chunk's number: the count of
  // chunks queued so far, this one and the signature answers included.
  int Push(Chunk chunk);

  // What the host sent so far.
  std::vector<Sent> Written() const;
  // The command frames the host sent so far (address, command, parameter), the
  // signature queries included.
  std::vector<CommandFrame> Frames() const;
  // The bytes sent with SPACE parity after the last command frame (a block).
  Chunk BytesAfterLastFrame() const;
  // Whole chunks whose processing by the host has ended; they end in the order queued,
  // so chunk number n is done once this reaches n.
  int ChunksDone() const;
  int Pending() const;

  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool IsOpen() const override;
  bool SetParity(Parity parity) override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  std::chrono::microseconds CharacterTime() const override;
  std::chrono::microseconds ChunkGap() const override;

 private:
  void TakeByte(std::uint8_t byte, std::vector<CommandFrame>& complete);

  const std::uint8_t address_;
  const std::uint32_t signature_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Responder responder_;
  std::chrono::microseconds characterTime_{96};
  bool answerSignature_ = true;
  int queriesToSkip_ = 0;
  int breakAfterFrames_ = -1;
  bool broken_ = false;
  bool open_ = false;
  bool interrupted_ = false;
  Parity parity_ = Parity::None;
  std::vector<Sent> written_;
  std::vector<CommandFrame> frames_;
  std::size_t lastFrameEnd_ = 0;
  std::vector<std::uint8_t> frameBytes_;
  bool inFrame_ = false;
  std::deque<Chunk> pending_;
  bool closing_ = false;     // a chunk was handed over; the next read ends it
  bool processing_ = false;  // the host processes a chunk; its next read says it is done
  int queued_ = 0;
  bool chunkEmptied_ = false;  // the read being processed took the last bytes of a chunk
  int chunksDone_ = 0;
};
