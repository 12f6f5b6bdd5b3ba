/*
 * Passes calls on to a shared serial device and adds up what they cost the calling thread. Each
 * forwarding method first makes a Span, whose constructor notes the thread's CPU time and sleep
 * count and whose destructor adds the differences to atomic sums, so that several threads can be
 * counted at once without a lock.
 */
#include "metereddevice.h"

#include <sys/resource.h>

#include <ctime>

#include "link/comport.h"

namespace {

std::chrono::nanoseconds Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Covers the calling thread alone; the kernel counts one each time the thread gives up the
// processor to wait.
long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

}  // namespace

void MeterPortDevice(COMport& port, std::shared_ptr<SerialDevice> device, MeteredDevice*& meter) {
  // Each open gets a new meter, starting from zero, around the same shared device; the caller's
  // pointer does not own it.
  port.SetDeviceFactory([device = std::move(device), &meter](const std::string&) {
    auto metered = std::make_unique<MeteredDevice>(device);
    meter = metered.get();
    return metered;
  });
}

std::chrono::nanoseconds ProcessCpu() { return Now(CLOCK_PROCESS_CPUTIME_ID); }

// One call measured, from its start to its end in the calling thread.
class MeteredDevice::Span {
 public:
  explicit Span(MeteredDevice& device)
      : device_(device), cpu_(Now(CLOCK_THREAD_CPUTIME_ID)), switches_(VoluntarySwitches()) {}
  // Runs after the forwarding method's return expression, so the inner call falls inside the span.
  ~Span() {
    device_.cpu_ += (Now(CLOCK_THREAD_CPUTIME_ID) - cpu_).count();
    device_.wakeUps_ += VoluntarySwitches() - switches_;
    ++device_.calls_;
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  MeteredDevice& device_;
  std::chrono::nanoseconds cpu_;
  long switches_;
};

DeviceMeter MeteredDevice::Meter() const {
  return {std::chrono::nanoseconds(cpu_.load()), wakeUps_.load(), calls_.load()};
}

// A call still running during the reset adds its whole cost when it ends, the part before the
// reset included.
void MeteredDevice::Reset() {
  cpu_ = 0;
  wakeUps_ = 0;
  calls_ = 0;
}

bool MeteredDevice::Open(const std::string& name, std::int32_t baud) {
  const Span span(*this);
  return Inner().Open(name, baud);
}

void MeteredDevice::Close() {
  const Span span(*this);
  Inner().Close();
}

bool MeteredDevice::SetParity(Parity parity) {
  const Span span(*this);
  return Inner().SetParity(parity);
}

bool MeteredDevice::Write(const std::uint8_t* data, std::size_t count) {
  const Span span(*this);
  return Inner().Write(data, count);
}

bool MeteredDevice::Drain() {
  const Span span(*this);
  return Inner().Drain();
}

ReadResult MeteredDevice::Read(std::uint8_t* buffer, std::size_t max,
                               std::chrono::microseconds timeout) {
  const Span span(*this);
  return Inner().Read(buffer, max, timeout);
}

void MeteredDevice::Interrupt() {
  const Span span(*this);
  Inner().Interrupt();
}

std::string MeteredDevice::RequestLowLatency() {
  const Span span(*this);
  return Inner().RequestLowLatency();
}
