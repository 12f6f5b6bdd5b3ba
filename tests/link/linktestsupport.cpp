/*
 * Records what the port and the receivers hand over, and turns written bytes into short strings
 * that a test can compare in one line.
 */
#include "linktestsupport.h"

#include <cstdio>

#include "image/datacontainer.h"
#include "sim/sharedserialdevice.h"

void RecordingReceiver::Receive() {
  Chunks.emplace_back(port_.RxData, port_.RxData + port_.RxCount);
  bool zero = true;
  // Checks from the end of this chunk to the end of the receive area, so bytes left over from a
  // longer chunk before it show up.
  for (int i = port_.RxCount; i < COMport::ReceiveSize; ++i) zero = zero && port_.RxData[i] == 0;
  RestWasZero.push_back(zero);
  // Runs last, so the callback finds this chunk already in Chunks.
  if (OnReceive) OnReceive();
}

void RecordingDispatch::DispatchFrame(const ReplyFrame& frame) {
  Frames.push_back(frame);
  Order.push_back('F');
  if (OnFrame) OnFrame(frame);
}

void RecordingDispatch::DispatchData(const DataContainer& chunk) {
  Data.push_back(
      {Bytes(chunk.Data(), chunk.Data() + chunk.Length()), chunk.Length(), chunk.Capacity()});
  Order.push_back('D');
  if (OnData) OnData(chunk);
}

FakePort::FakePort() {
  // The factory holds its own shared pointer, and each Open wraps the same fake, so its records
  // outlast a closed port.
  port.SetDeviceFactory([device = fake](const std::string&) { return ShareSerialDevice(device); });
}

std::vector<std::string> Wire(const Bytes& bytes, char parity) {
  std::vector<std::string> wire;
  char text[8];
  for (std::uint8_t byte : bytes) {
    std::snprintf(text, sizeof text, "%02X%c", byte, parity);
    wire.emplace_back(text);
  }
  return wire;
}

std::vector<std::string> Wire(const std::vector<FakeSerialDevice::WriteRecord>& writes) {
  std::vector<std::string> wire;
  for (const auto& write : writes) {
    // The bytes of one write share one parity: 12 34 sent with Space adds "12S" and "34S".
    for (std::string& byte : Wire(write.Bytes, ParityLetter(write.SentWith)))
      wire.push_back(std::move(byte));
  }
  return wire;
}
