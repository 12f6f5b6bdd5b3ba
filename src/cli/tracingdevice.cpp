/*
 * Passes serial calls on to the wrapped device and writes what they did to a stream as text lines.
 * Open restarts the clock that later lines are measured against, SetParity keeps the parity that
 * Write shows as the ninth bit, and Write and Read hand their bytes to Line. TracingFactory puts
 * this wrapper around the devices of another factory.
 */
#include "cli/tracingdevice.h"

#include <utility>

TracingDevice::TracingDevice(std::unique_ptr<SerialDevice> device, std::FILE* stream)
    : ForwardingDevice(std::move(device)),
      stream_(stream),
      start_(std::chrono::steady_clock::now()) {}

bool TracingDevice::Open(const std::string& name, std::int32_t baud) {
  // An open device refuses a second open: its trace goes on with its own clock.
  if (Inner().IsOpen()) return Inner().Open(name, baud);
  // Taken before the inner open, so the time that the open needs is counted in the lines after it.
  start_ = std::chrono::steady_clock::now();
  const bool opened = Inner().Open(name, baud);
  const std::lock_guard<std::mutex> guard(lock_);
  std::fprintf(stream_, "trace 0.000000 open %s at %d baud%s\n", name.c_str(),
               static_cast<int>(baud), opened ? "" : ": failed");
  std::fflush(stream_);
  return opened;
}

bool TracingDevice::SetParity(Parity parity) {
  parity_ = parity;
  return Inner().SetParity(parity);
}

bool TracingDevice::Write(const std::uint8_t* data, std::size_t count) {
  // Traced before the bytes go out, so a quick answer cannot appear ahead of its request; a write
  // that fails has its line too. Mark gives "1:", any other parity except None gives "0:".
  Line("tx", data, count, parity_ != Parity::None, parity_ == Parity::Mark);
  return Inner().Write(data, count);
}

ReadResult TracingDevice::Read(std::uint8_t* buffer, std::size_t max,
                               std::chrono::microseconds timeout) {
  const ReadResult result = Inner().Read(buffer, max, timeout);
  if (result.Status == ReadStatus::Data) Line("rx", buffer, result.Count, false, false);
  return result;
}

namespace {

// Seconds with six decimals from whole microseconds: printf's %f would follow the
// user's locale and write a decimal comma.
std::string Seconds(std::chrono::steady_clock::duration elapsed) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  char text[32];
  // The padding to six digits keeps the value right: 14211 microseconds become 0.014211, not
  // 0.14211.
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / 1000000),
                static_cast<long long>(micros % 1000000));
  return text;
}

std::string Byte(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

}  // namespace

void TracingDevice::Line(const std::string& direction, const std::uint8_t* data, std::size_t count,
                         bool withNinthBit, bool ninthBit) {
  // The time is taken before the lock, so waiting for the other thread does not shift it.
  std::string line =
      "trace " + Seconds(std::chrono::steady_clock::now() - start_) + " " + direction;
  const std::string bit = withNinthBit ? (ninthBit ? "1:" : "0:") : "";
  for (std::size_t i = 0; i < count; ++i) line += " " + bit + Byte(data[i]);
  line += "\n";
  const std::lock_guard<std::mutex> guard(lock_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
}

SerialDeviceFactory TracingFactory(SerialDeviceFactory factory, std::FILE* stream) {
  return [factory = std::move(factory), stream](const std::string& name) {
    std::unique_ptr<SerialDevice> device = factory(name);
    // A null device is handed on unwrapped, so the caller sees the same result as without a trace.
    if (!device) return device;
    return std::unique_ptr<SerialDevice>(
        std::make_unique<TracingDevice>(std::move(device), stream));
  };
}
