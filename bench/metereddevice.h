#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/serialdevice.h"

// What the calls into a serial device cost, summed over every thread that made them.
struct DeviceMeter {
  std::chrono::nanoseconds Cpu{0};  // CPU time spent inside the calls
  long WakeUps = 0;                 // voluntary context switches inside them: each a sleep
  long Calls = 0;
};

// A serial device held in common (a simulated bus the benchmark reads back) that measures
// the CPU time its calls take in the calling thread, and how often they slept: the cost of
// the device itself, apart from the host's work around it. Every call is forwarded.
class MeteredDevice : public SerialDevice {
 public:
  explicit MeteredDevice(std::shared_ptr<SerialDevice> device) : device_(std::move(device)) {}

  // The sums since the device was made or since the last Reset.
  DeviceMeter Meter() const;
  void Reset();

  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool IsOpen() const override { return device_->IsOpen(); }
  bool SetParity(Parity parity) override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  bool Drain() override;
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  std::chrono::microseconds CharacterTime() const override { return device_->CharacterTime(); }
  std::chrono::microseconds ChunkGap() const override { return device_->ChunkGap(); }
  int LastErrno() const override { return device_->LastErrno(); }
  std::string LastError() const override { return device_->LastError(); }
  std::string RequestLowLatency() override;
  bool EnableRs485(const Rs485Mode& mode) override { return device_->EnableRs485(mode); }

 private:
  class Span;

  std::shared_ptr<SerialDevice> device_;
  std::atomic<long long> cpu_{0};
  std::atomic<long> wakeUps_{0};
  std::atomic<long> calls_{0};
};

// The CPU time of the whole process so far.
std::chrono::nanoseconds ProcessCpu();
