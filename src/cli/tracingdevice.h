#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "serial/forwardingdevice.h"

// A serial device that writes every byte it sends and receives to a stream (--trace):
//   trace 0.012345 tx 1:05 0:F0 0:03
//   trace 0.014211 rx 05 80 00 85
// The time is in seconds since the port was opened. A sent byte carries its ninth bit
// (1: MARK, the address; 0: SPACE); a received byte is shown as the port read it.
// Sends come from the writer thread and reads from the reader thread: each line is
// written whole under a lock, so the two never mix within a line.
class TracingDevice : public ForwardingDevice {
 public:
  TracingDevice(std::unique_ptr<SerialDevice> device, std::FILE* stream);

  bool Open(const std::string& name, std::int32_t baud) override;
  bool SetParity(Parity parity) override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;

 private:
  void Line(const std::string& direction, const std::uint8_t* data, std::size_t count,
            bool withNinthBit, bool ninthBit);

  std::FILE* stream_;
  std::mutex lock_;
  std::chrono::steady_clock::time_point start_;
  // Written under the writer's serialisation only (SetParity and Write).
  Parity parity_ = Parity::None;
};

// Wraps every device the factory makes in a TracingDevice writing to stream.
SerialDeviceFactory TracingFactory(SerialDeviceFactory factory, std::FILE* stream);
