#pragma once

#include <optional>
#include <vector>

#include "cli/options.h"
#include "image/datacontainer.h"
#include "operations/startupconfig.h"

// The configuration of one run: the window's files with the command line's overrides.
struct CliConfig {
  PortSettings Port;
  std::vector<DeviceItem>
      Items;  // needed when devices are named or --all is given; else if readable
  std::optional<DataContainer> Prefix;
  std::string Folder;  // where the files were read from; empty: the working directory
};

// Reads what the options need, by the window's rules and with its messages, from
// --config-dir or else the first folder of the search (ConfigSearchFolders) that holds
// config.cfg: config.cfg unless both --port and --baud are given (with one of them, the
// other comes from config.cfg; with both and no config.cfg anywhere, the other files come
// from the working directory), items.cfg only for --device names and --all, and
// prefix.cfg when it exists. Throws StartupError; a config.cfg found nowhere also says
// how to do without it.
CliConfig LoadCliConfig(const CliOptions& options);

// True when the options name devices of items.cfg.
bool NeedsItems(const CliOptions& options);
