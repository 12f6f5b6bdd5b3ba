#pragma once

#include <string>

#include "cli/devicetarget.h"

// The FILE of a read for one device: "{address}" becomes the bus address in decimal,
// "{name}" the items.cfg name (the address for a device given by --address), with any
// "/" of the name made "_" so that a name never picks another directory.
std::string ExpandOutputPath(const std::string& pattern, const DeviceTarget& target);

// True when the pattern names each device's file apart.
bool HasDevicePlaceholder(const std::string& pattern);
