#pragma once

#include <memory>
#include <string>
#include <utility>

#include "serial/serialdevice.h"

// A serial device that hands every call to the device it wraps. The wrappers (the echo
// line, the trace, a test's shared bus) override only the calls they add to, and a call
// the interface gains is forwarded here once, so that no wrapper silently drops it.
class ForwardingDevice : public SerialDevice {
 public:
  explicit ForwardingDevice(std::shared_ptr<SerialDevice> inner) : inner_(std::move(inner)) {}

  bool Open(const std::string& name, std::int32_t baud) override {
    return inner_->Open(name, baud);
  }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool SetParity(Parity parity) override { return inner_->SetParity(parity); }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    return inner_->Write(data, count);
  }
  bool Drain() override { return inner_->Drain(); }
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override {
    return inner_->Read(buffer, max, timeout);
  }
  void Interrupt() override { inner_->Interrupt(); }
  std::chrono::microseconds CharacterTime() const override { return inner_->CharacterTime(); }
  std::chrono::microseconds ChunkGap() const override { return inner_->ChunkGap(); }
  int LastErrno() const override { return inner_->LastErrno(); }
  std::string LastError() const override { return inner_->LastError(); }
  std::string RequestLowLatency() override { return inner_->RequestLowLatency(); }
  bool EnableRs485(const Rs485Mode& mode) override { return inner_->EnableRs485(mode); }

  // The device underneath.
  SerialDevice& Inner() const { return *inner_; }

 private:
  std::shared_ptr<SerialDevice> inner_;
};
