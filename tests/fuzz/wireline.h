#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "serial/serialdevice.h"
#include "sim/loaderdevice.h"
#include "wirepieces.h"
#include "wirescript.h"

// The line between the host and one simulated loader: what the host writes reaches the
// loader byte by byte with its ninth bit, what the loader answers reaches the host's
// reader cut into pieces as the script says, and the script's one damaged byte is
// changed, lost or added on its way, in either direction. A byte is added only outside
// data blocks: one added inside shifts the block's bytes, and a shifted block can pass
// its checksum by chance, which no host can see. Time on the line is counted, not
// waited for, so a run takes as long as the host's own work.
class WireLine : public SerialDevice {
 public:
  // second: the other loader on the bus, heard only with WireScale::SecondDevice.
  WireLine(const LoaderSetup& setup, const LoaderSetup& second, const WireScript& script);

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
  bool Drain() override;
  int LastErrno() const override;

  // The loader's memory now.
  std::vector<std::uint8_t> Flash() const;
  std::vector<std::uint8_t> Eeprom() const;
  // The command frames with this code the loader has taken.
  int CommandsTaken(std::uint8_t code) const;
  // The second loader's memory now, and the frames addressed to it (WireScale).
  std::vector<std::uint8_t> SecondFlash() const;
  std::vector<std::uint8_t> SecondEeprom() const;
  int SecondFramesReceived() const;

 private:
  // One byte of the host on its way to the loader, damaged when its turn comes.
  void FromHost(std::uint8_t byte, bool ninthBit, bool inBlock);
  void ToLoader(std::uint8_t byte, bool ninthBit);
  // The loader's answer on its way to the host, damaged when its turn comes.
  void ToHost(std::vector<TxSegment>& answer);
  ReadResult Hand(std::uint8_t* buffer, std::size_t max);

  const WireScript script_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  LoaderDevice loader_;
  LoaderDevice second_;
  WirePieces pieces_;
  Parity parity_ = Parity::None;
  bool open_ = false;
  bool interrupted_ = false;
  bool failed_ = false;        // the line died (Damage::LineFails)
  bool inChunk_ = false;       // the reader gathers a chunk it has begun
  bool afterAddress_ = false;  // the host's last send was an address byte
  std::chrono::nanoseconds lineTime_{0};
  std::size_t fromHost_ = 0;  // bytes the host has written so far
  std::size_t toHost_ = 0;    // bytes the loader has sent so far
};
