#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/devicetarget.h"

// The FILE of a read for one device: "{address}" becomes the bus address in decimal,
// "{name}" the items.cfg name (the address for a device given by --address), with any
// "/" of the name made "_" so that a name never picks another directory.
std::string ExpandOutputPath(const std::string& pattern, const DeviceTarget& target);

// True when the pattern names each device's file apart.
bool HasDevicePlaceholder(const std::string& pattern);

// The first path that the FILE of a read gives to two devices at different addresses
// (a device named "9" and the device at address 9 with "out-{name}.hex"): the second
// read would replace the first one's file. Nothing when every device has its own.
std::optional<std::string> SharedOutputPath(const std::string& pattern,
                                            const std::vector<DeviceTarget>& targets);
