/*
 * Builds the list of devices a run works on, either from the selectors and --all or from the scan
 * range. Selected devices come first, then the items.cfg entries. Nothing removes duplicates, so a
 * device that is both selected and covered by --all is in the list twice. An empty name marks a
 * target given by address alone, and its label then shows just the address.
 */
#include "cli/devicetarget.h"

#include <algorithm>
#include <cctype>

#include "cli/printable.h"

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for a negative char, which a non-ASCII letter can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

DeviceTarget ByName(const std::string& name, const std::vector<DeviceItem>& items) {
  const auto found = std::find_if(items.begin(), items.end(), [&](const DeviceItem& item) {
    return SameIgnoringCase(item.Name, name);
  });
  if (found == items.end()) throw UnknownDevice("No device named " + name + " in items.cfg");
  // The first match wins, and the entry's own spelling is kept: "pump" finds and returns "Pump".
  return {found->Name, found->Address};
}

}  // namespace

std::string DeviceTarget::Label() const {
  const std::string address = "address " + std::to_string(Address);
  return Name.empty() ? address : Printable(Name) + " (" + address + ")";
}

std::vector<DeviceTarget> ResolveTargets(const CliOptions& options,
                                         const std::vector<DeviceItem>& items) {
  std::vector<DeviceTarget> targets;
  for (const DeviceSelector& selector : options.Devices) {
    targets.push_back(selector.ByName ? ByName(selector.Name, items)
                                      : DeviceTarget{"", selector.Address});
  }
  if (options.All) {
    for (const DeviceItem& item : items) targets.push_back({item.Name, item.Address});
  }
  return targets;
}

std::vector<DeviceTarget> ScanTargets(const CliOptions& options) {
  std::vector<DeviceTarget> targets;
  // The counter is an int because a byte would wrap from 255 to 0 and never pass an end of 255.
  for (int address = options.From; address <= options.To; ++address) {
    targets.push_back({"", static_cast<std::uint8_t>(address)});
  }
  return targets;
}
