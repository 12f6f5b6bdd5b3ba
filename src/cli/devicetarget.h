#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "operations/startupconfig.h"

// One device to work on: its bus address and, when it came from items.cfg, its name.
struct DeviceTarget {
  std::string Name;
  std::uint8_t Address = 0;

  // "Pump (address 5)" or "address 5".
  std::string Label() const;
};

// A device name that items.cfg does not list; what() says so.
class UnknownDevice : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The devices of the options, in the order given; --all adds every entry of items.cfg
// in file order. A name matches an entry ignoring letter case, as the configuration
// files' keys do. Throws UnknownDevice.
std::vector<DeviceTarget> ResolveTargets(const CliOptions& options,
                                         const std::vector<DeviceItem>& items);

// The scan range as targets without names.
std::vector<DeviceTarget> ScanTargets(const CliOptions& options);
