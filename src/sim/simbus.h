#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serial/serialdevice.h"
#include "sim/loadercounters.h"
#include "sim/loaderdevice.h"
#include "sim/loadersetup.h"
#include "sim/usbadapter.h"
#include "sim/wirecharacter.h"

// Settings of a bus built in code.
struct SimBusOptions {
  // Every time on the line is multiplied by it (0.01: a hundred times faster).
  double TimeScale = 1.0;
  // The host's adapter gives back every byte the host sends, as it leaves the line (a
  // 2-wire RS-485 adapter whose receiver stays on while it sends).
  bool Echo = false;
  // The host's adapter as a USB one (see UsbAdapter): bytes from the line reach the host
  // in bursts, when AdapterPacket bytes have come or when the latency timer runs out; a
  // line time, scaled like the others. 0: no adapter model (see the class comment).
  std::chrono::nanoseconds AdapterLatency{0};
  std::size_t AdapterPacket = UsbAdapter::FullSpeedPacket;
  // The adapter grants the host's request for low latency (RequestLowLatency): its
  // timer then runs at 1 ms, as an FTDI adapter's does under the kernel's low-latency
  // flag. false: it keeps AdapterLatency whatever the host asks.
  bool AdapterLowLatency = true;
};

// The simulated bus: an in-process serial line with simulated loader devices on it.
// Every host character goes to every device with its ninth bit (MARK 1, SPACE and none
// 0); device characters come back. Each character takes 11 bits at the baud rate, times
// the time scale. Nothing runs in the background: the bus works out what happened up to
// the present whenever it is called, and a Read waits with deadlines, never spinning.
// A waiting Read wakes for events only, not for each character: when the host writes,
// when a device's answer is due, when the host character that may bring one arrives
// (the last of a command or a block), and when a burst for the host has arrived whole.
//
// The line is half duplex, and nobody listens before sending: the host's characters
// follow each other, the devices' follow each other (only one device is addressed at a
// time), but a host character and a device character that overlap in time collide.
// Both then arrive damaged, every data bit inverted (the byte XOR 0xFF, the ninth bit
// kept): the devices receive the host's damaged character, the host's receiver the
// device's (and its own echo, damaged too). The wire log keeps what was sent and marks
// both Collided.
//
// Without the adapter model Read behaves as if the reader were never late: a character
// is readable only once its paced arrival time has come; one Read never returns
// characters across a pause in their arrival longer than its timeout or ChunkGap,
// whichever is shorter; once the first character of a burst (characters without such a
// pause) has arrived within the timeout, it returns the burst when its last character
// has arrived (at most max); and a Read right after one that returned data counts its
// timeout from the arrival of the last character returned. So the host's chunks follow the
// pauses on the line exactly, however loaded the machine.
//
// With the adapter model (AdapterLatency above 0) Read is a real tty's: it waits up to
// its timeout, counted from the call, for the adapter's first hand-over, and returns
// everything handed over by the time it runs, up to max, across any pauses: a late
// reader gets a reply frame and the block after it in one Read.
//
// Two ways to make one:
// - SimBus() for Port=sim:<file>: Open reads the bus file (see docs/simulated-bus.md).
// - SimBus(SimBusOptions) in tests: add devices with AddDevice; Open takes any name and
//   reads no file.
// All operations are safe to call from any thread.
class SimBus : public SerialDevice {
 public:
  using Clock = std::chrono::steady_clock;

  SimBus();
  explicit SimBus(const SimBusOptions& options);
  ~SimBus() override;  // closes the bus (saves device memory to its state files)
  SimBus(const SimBus&) = delete;
  SimBus& operator=(const SimBus&) = delete;

  // A file bus needs "sim:<file>"; it replaces its devices by the file's. The baud rate
  // must be above 0. False with LastError set when the file is missing or malformed.
  bool Open(const std::string& name, std::int32_t baud) override;
  // Ends every exchange in progress, saves device memory to state files; the devices and
  // their memory stay for reading back and for the next Open.
  void Close() override;
  bool IsOpen() const override;
  // Waits until the host's earlier characters have left the line, then switches the
  // ninth bit for what is written after. False when closed.
  bool SetParity(Parity parity) override;
  // Puts the bytes on the line with the parity in force; returns at once. False when closed.
  bool Write(const std::uint8_t* data, std::size_t count) override;
  // Waits until the host's characters have left the line. False when closed.
  bool Drain() override;
  // See the class comment. Failed when closed. An Interrupt made while no Read waits
  // makes the next Read return Interrupted at once.
  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override;
  void Interrupt() override;
  // 11 bits at the baud rate, times the time scale (at least 1 us).
  std::chrono::microseconds CharacterTime() const override;
  // Three character times, also with the adapter model: the host then takes its bursts
  // as chunks, and a frame and the block after it may share one, as on a USB adapter.
  std::chrono::microseconds ChunkGap() const override;

  // Why the last Open (or a state file save) failed; empty when nothing failed.
  // EBUSY for an Open of an open bus, EBADF for a call on a closed one; 0 otherwise.
  int LastErrno() const override;
  std::string LastError() const override;

  // The adapter model for the next Open (see SimBusOptions); a file bus takes it from the
  // file. A latency of 0 turns it off.
  void SetAdapter(std::chrono::nanoseconds latency, std::size_t packet);
  // With the adapter model and AdapterLowLatency: the timer at 1 ms until the bus is
  // closed, and a note that says so; otherwise nothing changes and the note is empty.
  std::string RequestLowLatency() override;

  // Scales every time on the line from now on; 0 < scale <= 1000, others are ignored.
  void SetTimeScale(double scale);
  double TimeScale() const;

  // Puts a device on the bus (also while open). On a file bus the next Open replaces the
  // devices by those of the file. Throws std::invalid_argument for an impossible setup.
  void AddDevice(const LoaderSetup& setup);
  std::vector<std::uint8_t> Addresses() const;

  // The device with this address (the first, if added twice), brought up to the present,
  // for reading back and for changing faults and timings; `use` runs with the bus locked
  // and must not call the bus. Each throws std::out_of_range for an unknown address.
  void WithDevice(std::uint8_t address, const std::function<void(LoaderDevice&)>& use);
  void SetFaults(std::uint8_t address, const LoaderFaults& faults);
  void SetTimings(std::uint8_t address, const LoaderTimings& timings);
  std::vector<std::uint8_t> Flash(std::uint8_t address);
  std::vector<std::uint8_t> Eeprom(std::uint8_t address);
  LoaderCounters Counters(std::uint8_t address);

  // Every character on the line since Open (or ClearWireLog) up to the present, in line
  // order, at most the limit (the oldest go first). The limit starts at 262144 for a bus
  // built in code and at 0 (no log) for a file bus.
  std::vector<WireCharacter> WireLog();
  std::vector<WireCharacter> HostCharacters();
  std::vector<WireCharacter> DeviceCharacters();
  void ClearWireLog();
  void SetWireLogLimit(std::size_t limit);

  // What the devices noticed about the host since Open, a line each, oldest first (at
  // most 1000): commands ignored because they came too soon after the address byte. A
  // file bus also writes each line to standard error, for whoever tries a host on it.
  std::vector<std::string> Notes() const;

  // Waits until nothing is on the line or due to be sent by a device; true when quiet,
  // false after the timeout or when closed.
  bool WaitQuiet(std::chrono::milliseconds timeout);

 private:
  struct Station;
  // A host character on its way to the devices.
  struct HostCharacter {
    Clock::time_point Start;
    Clock::time_point End;
    std::uint8_t Byte;
    bool NinthBit;
    bool Damaged = false;  // Byte is what arrives
  };
  // A character on its way to the host's receiver: a device's, or the host's own given
  // back (an echo).
  struct HostBoundCharacter {
    Clock::time_point Start;
    Clock::time_point End;
    std::uint8_t Byte;
    bool Echo = false;
    bool Damaged = false;
  };

  void Advance(Clock::time_point now);
  // Passes what has arrived by now through the adapter.
  void AdvanceAdapter(Clock::time_point now);
  std::optional<ReadResult> ReadEnded();
  // A call on a closed bus: LastErrno EBADF, false.
  bool Closed();
  void WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point wake);
  // The characters for the host from the first on that follow each other with no pause
  // longer than splitGap, at most max (at least 1; toHost_ not empty).
  std::size_t BurstLength(std::size_t max, Clock::duration splitGap) const;
  ReadResult ReadPaced(std::unique_lock<std::mutex>& lock, std::uint8_t* buffer, std::size_t max,
                       std::chrono::microseconds timeout);
  ReadResult ReadFromAdapter(std::unique_lock<std::mutex>& lock, std::uint8_t* buffer,
                             std::size_t max, std::chrono::microseconds timeout);
  Clock::time_point NextEventTime() const;
  Clock::time_point HeadStart(const Station& station) const;
  void DeliverHostCharacter();
  void PlaceSegment(Station& station, Clock::time_point due);
  void Log(const WireCharacter& character);
  void Note(std::string note);
  // Queues a character for the host's receiver by the time it arrives.
  void ToHost(const HostBoundCharacter& character);
  // Damages both sides of a collision, once each, and marks them in the wire log.
  void Collide(HostCharacter& host, HostBoundCharacter& device);
  void MarkCollided(Clock::time_point start, bool fromHost);
  void SaveState(Station& station);
  bool LoadState(Station& station);
  bool BuildFromFile(const std::string& name);
  bool Quiet(Clock::time_point now) const;
  Clock::duration Scaled(std::chrono::nanoseconds lineTime) const;
  // The adapter model's timer now: AdapterLatency, or 1 ms once low latency was granted.
  std::chrono::nanoseconds AdapterTimer() const;
  std::chrono::nanoseconds LineTime(Clock::time_point at) const;
  void SetCharacterTimes();
  Station& Find(std::uint8_t address);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  const bool fromFile_;
  std::vector<std::unique_ptr<Station>> stations_;
  std::deque<HostCharacter> toDevices_;
  std::deque<HostBoundCharacter> toHost_;
  std::deque<WireCharacter> log_;
  std::deque<std::string> notes_;
  std::optional<Clock::time_point> lastHostEnd_;  // the host character delivered last
  std::size_t logLimit_ = 262144;
  std::string lastError_;
  int lastErrno_ = 0;

  bool echo_ = false;
  std::chrono::nanoseconds adapterLatency_{0};
  std::size_t adapterPacket_ = UsbAdapter::FullSpeedPacket;
  std::optional<UsbAdapter> adapter_;
  bool adapterGrants_ = true;  // SimBusOptions::AdapterLowLatency
  bool lowLatency_ = false;    // granted since Open
  bool open_ = false;
  bool interrupt_ = false;
  Parity parity_ = Parity::None;
  double scale_ = 1.0;
  std::int32_t baud_ = 9600;
  std::chrono::nanoseconds characterLine_{0};  // one character, unscaled
  Clock::duration characterWall_{0};           // one character, scaled
  Clock::time_point epoch_;                    // LineTime(epoch_) == lineOrigin_
  std::chrono::nanoseconds lineOrigin_{0};
  Clock::time_point lineFree_;     // the last character on the line, anyone's, ends
  Clock::time_point devicesFree_;  // the devices' last character ends
  Clock::time_point hostSent_;     // the host's last character has left the line
  bool lastReadGotData_ = false;
  Clock::time_point lastArrival_;
};
