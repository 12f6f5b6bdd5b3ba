#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "eventloop.h"
#include "fakeserialdevice.h"
#include "link/comport.h"
#include "link/receiver.h"
#include "link/replydispatch.h"
#include "testpattern.h"

using Bytes = std::vector<std::uint8_t>;

// Keeps a copy of every chunk and whether the rest of RxBuffer was zero when it came.
class RecordingReceiver : public Receiver {
 public:
  explicit RecordingReceiver(const COMport& port) : port_(port) {}
  void Receive() override;

  std::vector<Bytes> Chunks;
  std::vector<bool> RestWasZero;
  std::function<void()> OnReceive;  // runs after recording

 private:
  const COMport& port_;
};

// Keeps every frame and data chunk handed over by the receivers.
class RecordingDispatch : public ReplyDispatch {
 public:
  struct Chunk {
    Bytes Data;
    std::uint32_t Length = 0;
    std::uint32_t Capacity = 0;
  };
  void DispatchFrame(const ReplyFrame& frame) override;
  void DispatchData(const DataContainer& chunk) override;

  std::vector<ReplyFrame> Frames;
  std::vector<Chunk> Data;
  std::vector<char> Order;  // 'F' or 'D' per call
  std::function<void(const ReplyFrame&)> OnFrame;
  std::function<void(const DataContainer&)> OnData;
};

// A port whose device is a FakeSerialDevice the test keeps.
struct FakePort {
  std::shared_ptr<FakeSerialDevice> fake = std::make_shared<FakeSerialDevice>();
  COMport port;

  FakePort();
  void Open() { port.Open("fake", 115200); }
};

// The wire as "05M FBS 12S 34S": every byte written with the parity it went out with.
std::vector<std::string> Wire(const std::vector<FakeSerialDevice::WriteRecord>& writes);
std::vector<std::string> Wire(const Bytes& bytes, char parity);
