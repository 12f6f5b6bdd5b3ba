#pragma once

#include <memory>
#include <string>

#include "serial/serialdevice.h"

// A serial device that forwards every call to one held in common, so that a test can
// give a COMport (which owns its device) a SimBus and still read the bus back after the
// port has closed:
//   auto bus = std::make_shared<SimBus>(SimBusOptions{.TimeScale = 0.01});
//   port.SetDeviceFactory([bus](const std::string&) { return ShareSerialDevice(bus); });
class SharedSerialDevice : public SerialDevice {
 public:
  explicit SharedSerialDevice(std::shared_ptr<SerialDevice> device) : device_(std::move(device)) {}

  bool Open(const std::string& name, std::int32_t baud) override {
    return device_->Open(name, baud);
  }
  void Close() override { device_->Close(); }
  bool IsOpen() const override { return device_->IsOpen(); }
  bool SetParity(Parity parity) override { return device_->SetParity(parity); }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    return device_->Write(data, count);
  }
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override {
    return device_->Read(buffer, max, timeout);
  }
  bool Drain() override { return device_->Drain(); }
  void Interrupt() override { device_->Interrupt(); }
  std::chrono::microseconds CharacterTime() const override { return device_->CharacterTime(); }
  std::chrono::microseconds ChunkGap() const override { return device_->ChunkGap(); }
  int LastErrno() const override { return device_->LastErrno(); }
  std::string LastError() const override { return device_->LastError(); }
  bool EnableRs485(const Rs485Mode& mode) override { return device_->EnableRs485(mode); }

 private:
  std::shared_ptr<SerialDevice> device_;
};

// A SharedSerialDevice for the given device, ready for a SerialDeviceFactory.
inline std::unique_ptr<SerialDevice> ShareSerialDevice(std::shared_ptr<SerialDevice> device) {
  return std::make_unique<SharedSerialDevice>(std::move(device));
}
