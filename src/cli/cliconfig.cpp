#include "cli/cliconfig.h"

#include <algorithm>

namespace {

PortSettings ReadPort(const CliOptions& options) {
  PortSettings settings;
  if (options.Port && options.Baud) {
    settings.Port = *options.Port;
    settings.Baudrate = *options.Baud;
  } else if (options.Baud) {
    // The Baudrate line of config.cfg is not used, so it need not be valid.
    settings.Port = ReadPortName(options.ConfigDir);
    settings.Baudrate = *options.Baud;
  } else {
    settings = ReadPortSettings(options.ConfigDir);
    if (options.Port) settings.Port = *options.Port;
  }
  return settings;
}

}  // namespace

bool NeedsItems(const CliOptions& options) {
  return options.All || std::any_of(options.Devices.begin(), options.Devices.end(),
                                    [](const DeviceSelector& selector) { return selector.ByName; });
}

CliConfig LoadCliConfig(const CliOptions& options) {
  CliConfig config;
  config.Port = ReadPort(options);
  if (NeedsItems(options)) config.Items = ReadDeviceItems(options.ConfigDir);
  config.Prefix = ReadPrefixBytes(options.ConfigDir);
  return config;
}
