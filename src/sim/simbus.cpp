#include "sim/simbus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "image/modeldirectory.h"
#include "sim/busfile.h"
#include "sim/memorystate.h"
#include "sim/statelock.h"

namespace {

constexpr const char* PortPrefix = "sim:";
constexpr int BitsPerCharacter = 11;
constexpr int ChunkGapCharacters = 3;
// Beyond this a Read timeout counts as no limit (and time points cannot overflow).
constexpr std::chrono::hours LongestTimeout(24);
// An FTDI adapter's timer under the kernel's low-latency flag.
constexpr std::chrono::milliseconds LowLatencyTimer(1);

std::string StatePath(const std::string& dir, std::uint8_t address, const char* memory) {
  return (std::filesystem::path(dir) / (std::to_string(address) + "-" + memory + ".bin")).string();
}

std::chrono::microseconds CeilMicroseconds(std::chrono::steady_clock::duration d) {
  return std::max(std::chrono::microseconds(1), std::chrono::ceil<std::chrono::microseconds>(d));
}

}  // namespace

// A device on the bus with what it still has to send.
struct SimBus::Station {
  explicit Station(const LoaderSetup& setup) : Device(setup) {}

  struct Pending {
    TxSegment Segment;
    // The arrival of the host character that caused the answer this segment starts;
    // unset for the later segments of an answer.
    std::optional<Clock::time_point> Anchor;
  };

  LoaderDevice Device;
  std::string StateDir;
  LoaderDevice::Written Unsaved;  // written, not yet in the state files (a save failed)
  std::deque<Pending> Out;
  Clock::time_point LastEnd;  // its last character sent so far leaves the line
};

// Only tests and benchmarks read the wire log, and they build their bus in code: a bus
// from a file keeps none unless told to.
SimBus::SimBus() : fromFile_(true), logLimit_(0) { SetCharacterTimes(); }

SimBus::SimBus(const SimBusOptions& options) : fromFile_(false) {
  if (options.TimeScale > 0 && options.TimeScale <= 1000) scale_ = options.TimeScale;
  echo_ = options.Echo;
  adapterLatency_ = options.AdapterLatency;
  adapterPacket_ = std::max<std::size_t>(options.AdapterPacket, 1);
  adapterGrants_ = options.AdapterLowLatency;
  SetCharacterTimes();
}

void SimBus::SetAdapter(std::chrono::nanoseconds latency, std::size_t packet) {
  std::lock_guard lock(mutex_);
  adapterLatency_ = latency;
  adapterPacket_ = std::max<std::size_t>(packet, 1);
}

SimBus::~SimBus() { Close(); }

bool SimBus::Open(const std::string& name, std::int32_t baud) {
  std::lock_guard lock(mutex_);
  if (open_) {
    lastErrno_ = EBUSY;
    lastError_ = "the simulated bus is already open";
    return false;
  }
  lastErrno_ = 0;
  if (baud <= 0) {
    lastError_ = "baud rate " + std::to_string(baud) + " is not above 0";
    return false;
  }
  if (fromFile_ && !BuildFromFile(name)) return false;
  lastError_.clear();
  baud_ = baud;
  const Clock::time_point now = Clock::now();
  epoch_ = now;
  lineOrigin_ = {};
  SetCharacterTimes();
  for (auto& station : stations_) {
    station->Device.Reset();
    station->Out.clear();
    station->LastEnd = now;
  }
  toDevices_.clear();
  toHost_.clear();
  log_.clear();
  notes_.clear();
  lastHostEnd_.reset();
  lineFree_ = hostSent_ = devicesFree_ = now;
  parity_ = Parity::None;
  interrupt_ = false;
  lastReadGotData_ = false;
  adapter_.reset();
  lowLatency_ = false;
  if (adapterLatency_.count() > 0) adapter_.emplace(Scaled(adapterLatency_), adapterPacket_, now);
  open_ = true;
  return true;
}

bool SimBus::BuildFromFile(const std::string& name) {
  if (name.rfind(PortPrefix, 0) != 0) {
    lastError_ = "'" + name + "' is not a simulated bus (sim:<file>)";
    return false;
  }
  BusFile bus;
  if (!ReadBusFile(name.substr(std::string(PortPrefix).size()), ModelDirectory(), bus, lastError_))
    return false;
  std::vector<std::unique_ptr<Station>> stations;
  for (const BusDevice& device : bus.Devices) {
    stations.push_back(std::make_unique<Station>(device.Setup));
    stations.back()->StateDir = device.StateDir;
    if (!LoadState(*stations.back())) return false;
  }
  stations_ = std::move(stations);
  if (bus.TimeScale) scale_ = *bus.TimeScale;
  echo_ = bus.Echo;
  adapterLatency_ = bus.AdapterLatency;
  adapterPacket_ = bus.AdapterPacket;
  adapterGrants_ = bus.AdapterLowLatency;
  return true;
}

std::string SimBus::RequestLowLatency() {
  std::lock_guard lock(mutex_);
  if (!open_ || !adapter_ || !adapterGrants_ || adapterLatency_ <= LowLatencyTimer) return {};
  lowLatency_ = true;
  adapter_->SetLatency(Scaled(AdapterTimer()));
  const auto ms = std::chrono::duration<double, std::milli>(adapterLatency_).count();
  std::ostringstream note;
  note << "low latency on; latency timer " << ms << " ms -> 1 ms (simulated adapter)";
  return note.str();
}

std::chrono::nanoseconds SimBus::AdapterTimer() const {
  return lowLatency_ ? std::min<std::chrono::nanoseconds>(adapterLatency_, LowLatencyTimer)
                     : adapterLatency_;
}

bool SimBus::LoadState(Station& station) {
  if (station.StateDir.empty()) return true;
  std::error_code code;
  std::filesystem::create_directories(station.StateDir, code);
  if (code) {
    lastError_ = "cannot make the state directory " + station.StateDir + ": " + code.message();
    return false;
  }
  const StateLock lock(station.StateDir);
  if (!lock.Held()) {
    lastError_ = lock.Error();
    return false;
  }
  LoaderDevice& device = station.Device;
  std::vector<std::uint8_t> memory = device.Flash();
  if (LoadMemoryState(StatePath(station.StateDir, device.Address(), "flash"), memory))
    device.SetFlash(memory);
  memory = device.Eeprom();
  if (LoadMemoryState(StatePath(station.StateDir, device.Address(), "eeprom"), memory))
    device.SetEeprom(memory);
  // The memory is the files' now: nothing of it waits to be saved.
  device.TakeWritten();
  station.Unsaved = {};
  return true;
}

namespace {

void Include(std::vector<bool>& into, const std::vector<bool>& more) {
  into.resize(std::max(into.size(), more.size()), false);
  for (std::size_t i = 0; i < more.size(); ++i) {
    if (more[i]) into[i] = true;
  }
}

bool Any(const std::vector<bool>& flags) {
  return std::find(flags.begin(), flags.end(), true) != flags.end();
}

}  // namespace

// Saves only what this bus's devices wrote, merged onto the files under the directory's
// lock: another program on the same state directory keeps what it saved meanwhile, and
// of two writes of the same byte the later save wins.
void SimBus::SaveState(Station& station) {
  if (station.StateDir.empty()) return;
  LoaderDevice& device = station.Device;
  const LoaderDevice::Written written = device.TakeWritten();
  Include(station.Unsaved.Flash, written.Flash);
  Include(station.Unsaved.Eeprom, written.Eeprom);
  if (!Any(station.Unsaved.Flash) && !Any(station.Unsaved.Eeprom)) return;
  const StateLock lock(station.StateDir);
  if (!lock.Held()) {
    lastError_ = lock.Error();
    return;  // kept unsaved for the next save
  }
  // One memory's unsaved bytes merged onto its file: the merged contents, or nothing
  // when there was nothing to save or the save failed (the bytes stay unsaved).
  const auto merged = [&](const char* kind, std::vector<std::uint8_t> memory,
                          std::vector<bool>& unsaved) -> std::optional<std::vector<std::uint8_t>> {
    if (!Any(unsaved)) return std::nullopt;
    std::string why;
    if (!MergeMemoryState(StatePath(station.StateDir, device.Address(), kind), memory, unsaved,
                          why)) {
      lastError_ = why;
      return std::nullopt;
    }
    unsaved.clear();
    return memory;
  };
  if (auto flash = merged("flash", device.Flash(), station.Unsaved.Flash)) device.SetFlash(*flash);
  if (auto eeprom = merged("eeprom", device.Eeprom(), station.Unsaved.Eeprom))
    device.SetEeprom(*eeprom);
}

void SimBus::Close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  Advance(Clock::now());
  for (auto& station : stations_) {
    SaveState(*station);
    station->Out.clear();
    station->Device.Reset();
  }
  toDevices_.clear();
  toHost_.clear();
  open_ = false;
  changed_.notify_all();
}

bool SimBus::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool SimBus::SetParity(Parity parity) {
  std::unique_lock lock(mutex_);
  while (open_ && Clock::now() < hostSent_) changed_.wait_until(lock, hostSent_);
  if (!open_) return Closed();
  parity_ = parity;
  return true;
}

void SimBus::ToHost(const HostBoundCharacter& character) {
  const auto later = std::upper_bound(
      toHost_.begin(), toHost_.end(), character.End,
      [](Clock::time_point end, const HostBoundCharacter& queued) { return end < queued.End; });
  toHost_.insert(later, character);
}

void SimBus::Collide(HostCharacter& host, HostBoundCharacter& device) {
  if (!host.Damaged) {
    host.Damaged = true;
    host.Byte ^= 0xFF;
    MarkCollided(host.Start, true);
    for (HostBoundCharacter& echo : toHost_) {
      if (echo.Echo && echo.Start == host.Start && !echo.Damaged) {
        echo.Damaged = true;
        echo.Byte ^= 0xFF;
      }
    }
  }
  if (!device.Damaged) {
    device.Damaged = true;
    device.Byte ^= 0xFF;
    MarkCollided(device.Start, false);
  }
}

void SimBus::MarkCollided(Clock::time_point start, bool fromHost) {
  for (auto c = log_.rbegin(); c != log_.rend(); ++c) {
    if (c->FromHost == fromHost && c->Start == start) {
      c->Collided = true;
      return;
    }
  }
}

bool SimBus::Drain() {
  std::unique_lock lock(mutex_);
  while (open_ && Clock::now() < hostSent_) changed_.wait_until(lock, hostSent_);
  return open_ || Closed();
}

bool SimBus::Write(const std::uint8_t* data, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (!open_) return Closed();
  const Clock::time_point now = Clock::now();
  Advance(now);
  const bool ninth = parity_ == Parity::Mark;
  Clock::time_point start = std::max(now, hostSent_);
  for (std::size_t i = 0; i < count; ++i) {
    const Clock::time_point end = start + characterWall_;
    Log({start, end, data[i], ninth, true});
    HostCharacter sent{start, end, data[i], ninth};
    // Device characters already on the line that this one overlaps.
    for (auto c = toHost_.rbegin(); c != toHost_.rend() && c->End > start; ++c) {
      if (!c->Echo && c->Start < end) Collide(sent, *c);
    }
    toDevices_.push_back(sent);
    if (echo_) ToHost({start, end, sent.Byte, true, sent.Damaged});
    start = end;
  }
  lineFree_ = std::max(lineFree_, start);
  hostSent_ = std::max(hostSent_, start);
  changed_.notify_all();
  return true;
}

ReadResult SimBus::Read(std::uint8_t* buffer, std::size_t max, std::chrono::microseconds timeout) {
  std::unique_lock lock(mutex_);
  if (adapter_) return ReadFromAdapter(lock, buffer, max, timeout);
  return ReadPaced(lock, buffer, max, timeout);
}

void SimBus::AdvanceAdapter(Clock::time_point now) {
  while (!toHost_.empty() && toHost_.front().End <= now) {
    adapter_->Arrive(toHost_.front().End, toHost_.front().Byte);
    toHost_.pop_front();
  }
  adapter_->RunTo(now);
}

// A Read ends at once when the bus is closed, or when an Interrupt came (and takes it).
std::optional<ReadResult> SimBus::ReadEnded() {
  if (!open_) {
    Closed();
    return ReadResult{ReadStatus::Failed, 0};
  }
  if (interrupt_) {
    interrupt_ = false;
    return ReadResult{ReadStatus::Interrupted, 0};
  }
  return std::nullopt;
}

// Until the wake time, for ever when there is none, or until the bus changes.
void SimBus::WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point wake) {
  if (wake == Clock::time_point::max()) {
    changed_.wait(lock);
  } else {
    changed_.wait_until(lock, wake);
  }
}

ReadResult SimBus::ReadFromAdapter(std::unique_lock<std::mutex>& lock, std::uint8_t* buffer,
                                   std::size_t max, std::chrono::microseconds timeout) {
  const bool limited = timeout >= std::chrono::microseconds(0) && timeout < LongestTimeout;
  const Clock::time_point deadline = limited ? Clock::now() + timeout : Clock::time_point::max();
  for (;;) {
    if (const std::optional<ReadResult> ended = ReadEnded()) return *ended;
    const Clock::time_point now = Clock::now();
    Advance(now);
    AdvanceAdapter(now);
    if (adapter_->Readable() > 0) {
      if (max == 0) return {ReadStatus::Timeout, 0};
      return {ReadStatus::Data, adapter_->Take(buffer, max)};
    }
    if (now >= deadline) return {ReadStatus::Timeout, 0};
    // Wakes for the next hand-over: the timer of what the adapter holds, or of the first
    // byte still on its way into an empty adapter, or the arrival that fills the packet.
    Clock::time_point wake = std::min({deadline, NextEventTime(), adapter_->NextHandover()});
    const std::size_t room = adapter_->RoomInPacket();
    if (toHost_.size() >= room) wake = std::min(wake, toHost_[room - 1].End);
    if (!toHost_.empty() && adapter_->NextHandover() == Clock::time_point::max())
      wake = std::min(wake, adapter_->HandoverOfArrival(toHost_.front().End));
    WaitUntil(lock, wake);
  }
}

ReadResult SimBus::ReadPaced(std::unique_lock<std::mutex>& lock, std::uint8_t* buffer,
                             std::size_t max, std::chrono::microseconds timeout) {
  const Clock::time_point called = Clock::now();
  const bool limited = timeout >= std::chrono::microseconds(0) && timeout < LongestTimeout;
  const Clock::time_point reference = lastReadGotData_ ? lastArrival_ : called;
  const Clock::time_point deadline = limited ? reference + timeout : Clock::time_point::max();
  // One Read returns one burst at most; back-to-back characters are never split. A caller
  // with a longer gap joins the bursts again with its next Read.
  const Clock::duration chunkGap = ChunkGapCharacters * characterWall_;
  const Clock::duration splitGap =
      limited
          ? std::clamp<Clock::duration>(timeout, characterWall_, std::max(chunkGap, characterWall_))
          : chunkGap;
  lastReadGotData_ = false;
  for (;;) {
    if (const std::optional<ReadResult> ended = ReadEnded()) return *ended;
    const Clock::time_point now = Clock::now();
    Advance(now);
    if (!toHost_.empty() && toHost_.front().End <= now) {
      if (toHost_.front().End > deadline || max == 0) return {ReadStatus::Timeout, 0};
      // The whole burst at once, when its last character has arrived: one wake-up per
      // burst, not per character; a character is still never read before its arrival.
      const std::size_t count = BurstLength(max, splitGap);
      const Clock::time_point last = toHost_[count - 1].End;
      if (last <= now) {
        for (std::size_t i = 0; i < count; ++i) {
          buffer[i] = toHost_.front().Byte;
          toHost_.pop_front();
        }
        lastReadGotData_ = true;
        lastArrival_ = last;
        return {ReadStatus::Data, count};
      }
      WaitUntil(lock, std::min(last, NextEventTime()));
      continue;
    }
    if (now >= deadline) return {ReadStatus::Timeout, 0};
    Clock::time_point wake = std::min(deadline, NextEventTime());
    if (!toHost_.empty()) wake = std::min(wake, toHost_.front().End);
    WaitUntil(lock, wake);
  }
}

std::size_t SimBus::BurstLength(std::size_t max, Clock::duration splitGap) const {
  std::size_t count = 1;
  while (count < max && count < toHost_.size() &&
         toHost_[count].End - toHost_[count - 1].End <= splitGap)
    ++count;
  return count;
}

void SimBus::Interrupt() {
  std::lock_guard lock(mutex_);
  interrupt_ = true;
  changed_.notify_all();
}

std::chrono::microseconds SimBus::CharacterTime() const {
  std::lock_guard lock(mutex_);
  return CeilMicroseconds(characterWall_);
}

std::chrono::microseconds SimBus::ChunkGap() const {
  std::lock_guard lock(mutex_);
  return CeilMicroseconds(ChunkGapCharacters * characterWall_);
}

bool SimBus::Closed() {
  lastErrno_ = EBADF;
  return false;
}

int SimBus::LastErrno() const {
  std::lock_guard lock(mutex_);
  return lastErrno_;
}

std::string SimBus::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void SimBus::SetTimeScale(double scale) {
  std::lock_guard lock(mutex_);
  if (!(scale > 0 && scale <= 1000)) return;
  // Rebase the line clock so that device times stay monotonic across the change.
  const Clock::time_point now = Clock::now();
  lineOrigin_ = LineTime(now);
  epoch_ = now;
  scale_ = scale;
  SetCharacterTimes();
  if (adapter_) adapter_->SetLatency(Scaled(AdapterTimer()));
}

double SimBus::TimeScale() const {
  std::lock_guard lock(mutex_);
  return scale_;
}

void SimBus::SetCharacterTimes() {
  characterLine_ = std::chrono::nanoseconds(1'000'000'000LL * BitsPerCharacter / baud_);
  characterWall_ = Scaled(characterLine_);
  for (auto& station : stations_) station->Device.SetCharacterTime(characterLine_);
}

SimBus::Clock::duration SimBus::Scaled(std::chrono::nanoseconds lineTime) const {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double, std::nano>(static_cast<double>(lineTime.count()) * scale_));
}

std::chrono::nanoseconds SimBus::LineTime(Clock::time_point at) const {
  const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(at - epoch_);
  return lineOrigin_ + std::chrono::nanoseconds(
                           static_cast<long long>(static_cast<double>(wall.count()) / scale_));
}

void SimBus::AddDevice(const LoaderSetup& setup) {
  auto station = std::make_unique<Station>(setup);
  std::lock_guard lock(mutex_);
  station->Device.SetCharacterTime(characterLine_);
  station->LastEnd = Clock::now();
  stations_.push_back(std::move(station));
}

std::vector<std::uint8_t> SimBus::Addresses() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> addresses;
  for (const auto& station : stations_) addresses.push_back(station->Device.Address());
  return addresses;
}

SimBus::Station& SimBus::Find(std::uint8_t address) {
  for (auto& station : stations_) {
    if (station->Device.Address() == address) return *station;
  }
  throw std::out_of_range("no simulated device at address " + std::to_string(address));
}

void SimBus::WithDevice(std::uint8_t address, const std::function<void(LoaderDevice&)>& use) {
  std::lock_guard lock(mutex_);
  if (open_) Advance(Clock::now());
  use(Find(address).Device);
}

void SimBus::SetFaults(std::uint8_t address, const LoaderFaults& faults) {
  WithDevice(address, [&](LoaderDevice& device) { device.Faults() = faults; });
}

void SimBus::SetTimings(std::uint8_t address, const LoaderTimings& timings) {
  WithDevice(address, [&](LoaderDevice& device) { device.Timings() = timings; });
}

std::vector<std::uint8_t> SimBus::Flash(std::uint8_t address) {
  std::vector<std::uint8_t> memory;
  WithDevice(address, [&](LoaderDevice& device) { memory = device.Flash(); });
  return memory;
}

std::vector<std::uint8_t> SimBus::Eeprom(std::uint8_t address) {
  std::vector<std::uint8_t> memory;
  WithDevice(address, [&](LoaderDevice& device) { memory = device.Eeprom(); });
  return memory;
}

LoaderCounters SimBus::Counters(std::uint8_t address) {
  LoaderCounters counters;
  WithDevice(address, [&](LoaderDevice& device) { counters = device.Counters(); });
  return counters;
}

std::vector<WireCharacter> SimBus::WireLog() {
  std::lock_guard lock(mutex_);
  if (open_) Advance(Clock::now());
  return {log_.begin(), log_.end()};
}

std::vector<WireCharacter> SimBus::HostCharacters() {
  std::vector<WireCharacter> all = WireLog();
  std::erase_if(all, [](const WireCharacter& c) { return !c.FromHost; });
  return all;
}

std::vector<WireCharacter> SimBus::DeviceCharacters() {
  std::vector<WireCharacter> all = WireLog();
  std::erase_if(all, [](const WireCharacter& c) { return c.FromHost; });
  return all;
}

void SimBus::ClearWireLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void SimBus::SetWireLogLimit(std::size_t limit) {
  std::lock_guard lock(mutex_);
  logLimit_ = limit;
  while (log_.size() > logLimit_) log_.pop_front();
}

void SimBus::Note(std::string note) {
  constexpr std::size_t NotesKept = 1000;
  if (fromFile_) std::fprintf(stderr, "simulated bus: %s\n", note.c_str());
  notes_.push_back(std::move(note));
  if (notes_.size() > NotesKept) notes_.pop_front();
}

std::vector<std::string> SimBus::Notes() const {
  std::lock_guard lock(mutex_);
  return {notes_.begin(), notes_.end()};
}

void SimBus::Log(const WireCharacter& character) {
  if (logLimit_ == 0) return;
  log_.push_back(character);
  if (log_.size() > logLimit_) log_.pop_front();
}

bool SimBus::Quiet(Clock::time_point now) const {
  if (!toDevices_.empty() || lineFree_ > now) return false;
  return std::all_of(stations_.begin(), stations_.end(),
                     [](const auto& s) { return s->Out.empty(); });
}

bool SimBus::WaitQuiet(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (!open_) return false;
    const Clock::time_point now = Clock::now();
    Advance(now);
    if (Quiet(now)) return true;
    if (now >= deadline) return false;
    Clock::time_point wake = std::min(deadline, NextEventTime());
    if (lineFree_ > now) wake = std::min(wake, lineFree_);
    changed_.wait_until(lock, wake);
  }
}

SimBus::Clock::time_point SimBus::HeadStart(const Station& station) const {
  const Station::Pending& head = station.Out.front();
  const Clock::duration delay = Scaled(head.Segment.Delay);
  if (head.Anchor) return std::max(*head.Anchor + delay, station.LastEnd);
  return station.LastEnd + delay;
}

// The host characters on their way are not events of their own: a device answers only
// the last byte of a command or of a block, so the first of them that may bring an answer
// is the next event, and the bus delivers those before it in one go when it runs then.
// That keeps a waiting reader asleep through a whole command or page from the host.
SimBus::Clock::time_point SimBus::NextEventTime() const {
  Clock::time_point next = Clock::time_point::max();
  std::size_t quiet = std::numeric_limits<std::size_t>::max();
  for (const auto& station : stations_) {
    if (!station->Out.empty()) next = std::min(next, HeadStart(*station));
    quiet = std::min(quiet, station->Device.QuietCharacters());
  }
  for (const HostCharacter& c : toDevices_) {
    if (c.End >= next) break;
    if (c.NinthBit) {
      quiet = LoaderDevice::AfterAddressQuiet;
    } else if (quiet == 0) {
      return c.End;
    } else if (quiet != std::numeric_limits<std::size_t>::max()) {
      --quiet;
    }
  }
  return next;
}

// Runs the line up to now: host characters reach the devices at their arrival, device
// answers go on the line when due, all in time order. Every time comes from the line's
// own schedule, never from when this runs, so a late caller sees the same history.
void SimBus::Advance(Clock::time_point now) {
  for (;;) {
    Clock::time_point next = toDevices_.empty() ? Clock::time_point::max() : toDevices_.front().End;
    Station* due = nullptr;
    for (auto& station : stations_) {
      if (station->Out.empty()) continue;
      const Clock::time_point start = HeadStart(*station);
      if (start < next) {
        next = start;
        due = station.get();
      }
    }
    if (next > now) return;
    if (due == nullptr) {
      DeliverHostCharacter();
    } else {
      PlaceSegment(*due, next);
    }
  }
}

void SimBus::DeliverHostCharacter() {
  const HostCharacter c = toDevices_.front();
  toDevices_.pop_front();
  RxCharacter arrived{c.Byte, c.NinthBit, LineTime(c.End), std::nullopt, c.Damaged};
  if (lastHostEnd_) arrived.QuietBefore = c.Start - *lastHostEnd_;
  lastHostEnd_ = c.End;
  std::vector<TxSegment> answer;
  for (auto& station : stations_) {
    answer.clear();
    station->Device.Receive(arrived, answer);
    for (std::string& note : station->Device.TakeNotes()) Note(std::move(note));
    for (std::size_t i = 0; i < answer.size(); ++i) {
      station->Out.push_back(
          {std::move(answer[i]), i == 0 ? std::optional<Clock::time_point>(c.End) : std::nullopt});
    }
    if (station->Device.TakeWriteEnded()) SaveState(*station);
  }
}

void SimBus::PlaceSegment(Station& station, Clock::time_point due) {
  const std::vector<std::uint8_t> bytes = std::move(station.Out.front().Segment.Bytes);
  station.Out.pop_front();
  if (bytes.empty()) {
    station.LastEnd = due;
    return;
  }
  Clock::time_point start = std::max(due, devicesFree_);
  for (std::uint8_t byte : bytes) {
    const Clock::time_point end = start + characterWall_;
    Log({start, end, byte, false, false});
    HostBoundCharacter sent{start, end, byte};
    // Host characters not yet arrived (all end after `due`) that this one overlaps.
    for (HostCharacter& host : toDevices_) {
      if (host.Start >= end) break;
      if (host.End > start) Collide(host, sent);
    }
    ToHost(sent);
    start = end;
  }
  lineFree_ = std::max(lineFree_, start);
  devicesFree_ = start;
  station.LastEnd = start;
}
