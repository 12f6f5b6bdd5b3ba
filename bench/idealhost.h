#pragma once

#include <chrono>
#include <optional>

#include "benchoperation.h"
#include "sim/usbadapter.h"

// The pauses the protocol asks of the host, in milliseconds.
struct ProtocolPauses {
  double Address = 4;          // after each address byte
  double SignatureWait = 100;  // after the signature query (its reply travels inside)
  double Start = 10;           // before the write command
  double Block = 4;            // before each block the host sends
  double Request = 4;          // before each page request
};

// The device's times, in milliseconds, as the benchmark sets them on the simulated loader.
struct DeviceTimes {
  double PageWrite = 9;
  double AckGap = 2;  // between an announcement and its page
};

// The time a host that takes no time of its own needs for a flash operation: every
// character the protocol requires at 11 bits, every pause it asks for, the device's own
// times, and, behind a USB adapter, the wait for each reply's hand-over (the adapter
// model of the simulated bus, with its timer from the operation's start). Without an
// adapter that is the floor; with one, the best any host could do at that latency.
struct IdealRun {
  double Ms = 0;
  long HostCharacters = 0;
  long DeviceCharacters = 0;
};

// `pages`: the pages the operation covers (a read covers the whole flash). latency 0: no
// adapter. The timer phase: where in its period the adapter's timer is at the start.
IdealRun IdealHost(BenchOperation operation, const BenchModel& model, int pages, long baud,
                   const ProtocolPauses& pauses, const DeviceTimes& device,
                   std::chrono::nanoseconds latency, std::size_t packet,
                   std::chrono::nanoseconds phase = {});

// The same, averaged over `phases` timer phases spread over one period: the best host
// does not choose when the adapter's timer runs out.
IdealRun IdealHostAveraged(BenchOperation operation, const BenchModel& model, int pages, long baud,
                           const ProtocolPauses& pauses, const DeviceTimes& device,
                           std::chrono::nanoseconds latency, std::size_t packet, int phases = 16);
