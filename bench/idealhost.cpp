/*
 * Computes how long a flash operation takes when the host itself costs nothing. IdealHost plays
 * the protocol step by step on a Timeline, whose clock moves only by character times, pauses and
 * device times, and by the wait for a hand-over when there is an adapter. Nothing sleeps and no
 * real clock is read. IdealHostAveraged repeats this over several starting points of the adapter's
 * timer.
 */
#include "idealhost.h"

#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::duration<double, std::nano>;

// A run on a clock of its own, starting at 0.
class Timeline {
 public:
  Timeline(long baud, std::chrono::nanoseconds latency, std::size_t packet,
           std::chrono::nanoseconds phase)
      : character_(11e9 / static_cast<double>(baud)) {
    // Setting the adapter's start back by the phase puts its timer that far into its period at
    // time 0.
    if (latency.count() > 0) adapter_.emplace(latency, packet, At() - phase);
  }

  void Host(long characters) {
    now_ += static_cast<double>(characters) * character_;
    run_.HostCharacters += characters;
  }
  void Pause(double ms) { now_ += ms * 1e6; }
  // The device sends back to back from now; each character reaches the adapter at its end.
  void Device(long characters) {
    for (long i = 0; i < characters; ++i) {
      now_ += character_;
      if (adapter_) adapter_->Arrive(At(), 0);
    }
    run_.DeviceCharacters += characters;
  }
  // The host has everything the device sent once the adapter has handed it over.
  void Receive() {
    if (!adapter_) return;
    const Clock::time_point handover = adapter_->NextHandover();
    // The maximum stands for no hand-over due. Taking the later time below keeps the clock from
    // going back when the hand-over has already passed.
    if (handover != Clock::time_point::max()) {
      adapter_->RunTo(handover);
      now_ = std::max(now_, Nanos(handover.time_since_epoch()).count());
    }
    std::vector<std::uint8_t> taken(adapter_->Readable());
    adapter_->Take(taken.data(), taken.size());
  }
  // The signature reply travels inside the wait after the query.
  void HiddenDevice(long characters, double waitMs) {
    // The end is fixed before the reply is sent, so the reply adds no time: at 9600 baud its 4
    // characters take about 4.6 ms of the 100 ms wait.
    const double end = now_ + waitMs * 1e6;
    Device(characters);
    now_ = end;
    if (adapter_) adapter_->RunTo(At());
    std::vector<std::uint8_t> taken(adapter_ ? adapter_->Readable() : 0);
    if (adapter_) adapter_->Take(taken.data(), taken.size());
  }
  IdealRun End() {
    run_.Ms = now_ / 1e6;
    return run_;
  }

 private:
  Clock::time_point At() const {
    // Cuts to whole nanoseconds for the adapter only; now_ keeps the fraction, so no error builds
    // up over many characters.
    return Clock::time_point(std::chrono::nanoseconds(static_cast<long long>(now_)));
  }

  double character_;  // ns
  double now_ = 0;    // ns
  std::optional<UsbAdapter> adapter_;
  IdealRun run_;
};

}  // namespace

IdealRun IdealHost(BenchOperation operation, const BenchModel& model, int pages, long baud,
                   const ProtocolPauses& pauses, const DeviceTimes& device,
                   std::chrono::nanoseconds latency, std::size_t packet,
                   std::chrono::nanoseconds phase) {
  constexpr long Frame = 4;
  const long block = model.PageSize + 2;
  Timeline line(baud, latency, packet, phase);
  // The signature query, its reply inside the wait after it.
  line.Host(1);
  line.Pause(pauses.Address);
  line.Host(Frame - 1);
  line.HiddenDevice(Frame, pauses.SignatureWait);
  if (operation == BenchOperation::Write) {
    line.Pause(pauses.Start);
    line.Host(1);
    line.Pause(pauses.Address);
    line.Host(Frame - 1);
    for (int page = 0; page < pages; ++page) {
      line.Device(Frame);  // the request for the page
      line.Receive();
      line.Pause(pauses.Block);
      line.Host(block);
      line.Pause(device.PageWrite);
    }
    line.Device(Frame);  // done
    line.Receive();
    return line.End();
  }
  for (int page = 0; page < pages; ++page) {
    line.Pause(pauses.Request);
    line.Host(1);
    line.Pause(pauses.Address);
    line.Host(Frame - 1);
    line.Device(Frame);  // the announcement
    line.Pause(device.AckGap);
    line.Device(block);
    // One Receive covers announcement and page, as the host sends nothing between them.
    line.Receive();
  }
  return line.End();
}

IdealRun IdealHostAveraged(BenchOperation operation, const BenchModel& model, int pages, long baud,
                           const ProtocolPauses& pauses, const DeviceTimes& device,
                           std::chrono::nanoseconds latency, std::size_t packet, int phases) {
  // Without an adapter the phase changes nothing, so one run is enough.
  if (latency.count() <= 0 || phases < 1) phases = 1;
  IdealRun sum;
  for (int i = 0; i < phases; ++i) {
    // A 16 ms timer in 16 phases starts 0, 1, 2 and so on up to 15 ms into its period.
    const IdealRun run = IdealHost(operation, model, pages, baud, pauses, device, latency, packet,
                                   latency * i / phases);
    sum.Ms += run.Ms / static_cast<double>(phases);
    // The counts do not depend on the phase, so they are taken over, not averaged.
    sum.HostCharacters = run.HostCharacters;
    sum.DeviceCharacters = run.DeviceCharacters;
  }
  return sum;
}
