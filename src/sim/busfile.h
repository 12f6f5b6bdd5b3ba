#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/loadersetup.h"
#include "sim/usbadapter.h"

// One device line of a bus file with its settings.
struct BusDevice {
  LoaderSetup Setup;     // geometry from the model file, initial memory from its HEX files
  std::string StateDir;  // where its memory is kept between runs; empty: nowhere
};

// A bus file: bus-wide settings and the devices on the line.
struct BusFile {
  std::optional<double> TimeScale;             // unset: the bus keeps its own
  bool Echo = false;                           // the adapter gives back every byte the host sends
  std::chrono::nanoseconds AdapterLatency{0};  // the USB adapter model's timer; 0: none
  std::size_t AdapterPacket = UsbAdapter::FullSpeedPacket;  // ... and its packet size in bytes
  bool AdapterLowLatency = true;  // ... which grants the host's low latency
  std::string ModelsDir;
  std::vector<BusDevice> Devices;
};

// Reads a bus file by the configuration text rules:
//   <address>=<six hex digits>   a device and its signature, e.g. 5=1E950F
//   <address>.<Key>=<value>      a setting of that device, e.g. 5.PageWriteMs=9
//   <Key>=<value>                a bus-wide setting: TimeScale, Models, Echo (0 or 1),
//                                AdapterLatencyMs, AdapterPacket, AdapterLowLatency (0 or 1)
//   # ...                        a comment; lines without "=" take no part either
// Keys ignore letter case and the first of several equal names counts. Relative paths
// are taken from the bus file's directory; the model directory defaults to
// defaultModelsDir. False with a reason (file, line, what) in error.
bool ReadBusFile(const std::string& path, const std::string& defaultModelsDir, BusFile& bus,
                 std::string& error);
