#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/forwardingdevice.h"

// What the calls into a serial device cost, summed over every thread that made them.
struct DeviceMeter {
  std::chrono::nanoseconds Cpu{0};  // CPU time spent inside the calls
  long WakeUps = 0;                 // voluntary context switches inside them: each a sleep
  long Calls = 0;
};

// A serial device held in common (a simulated bus the benchmark reads back) that measures
// the CPU time its calls take in the calling thread, and how often they slept: the cost of
// the device itself, apart from the host's work around it.
class MeteredDevice : public ForwardingDevice {
 public:
  explicit MeteredDevice(std::shared_ptr<SerialDevice> device)
      : ForwardingDevice(std::move(device)) {}

  // The sums since the device was made or since the last Reset.
  DeviceMeter Meter() const;
  void Reset();

  bool Open(const std::string& name, std::int32_t baud) override;
  void Close() override;
  bool SetParity(Parity parity) override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  bool Drain() override;
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  std::string RequestLowLatency() override;

 private:
  class Span;

  std::atomic<long long> cpu_{0};
  std::atomic<long> wakeUps_{0};
  std::atomic<long> calls_{0};
};

class COMport;

// Makes the port open `device` behind a MeteredDevice; `meter` is set to the one each Open
// makes (it must outlive the port's use of the factory).
void MeterPortDevice(COMport& port, std::shared_ptr<SerialDevice> device, MeteredDevice*& meter);

// The CPU time of the whole process so far.
std::chrono::nanoseconds ProcessCpu();
