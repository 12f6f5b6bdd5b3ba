#pragma once

#include <optional>
#include <vector>

#include "cli/options.h"
#include "image/datacontainer.h"
#include "operations/startupconfig.h"

// The configuration of one run: the window's files with the command line's overrides.
struct CliConfig {
  PortSettings Port;
  std::vector<DeviceItem> Items;  // read only when devices are named or --all is given
  std::optional<DataContainer> Prefix;
};

// Reads what the options need, by the window's rules and with its messages, from the
// current directory or --config-dir: config.cfg unless both --port and --baud are
// given (with one of them, the other comes from config.cfg), items.cfg only for
// --device names and --all, and prefix.cfg when it exists. Throws StartupError.
CliConfig LoadCliConfig(const CliOptions& options);

// True when the options name devices of items.cfg.
bool NeedsItems(const CliOptions& options);
