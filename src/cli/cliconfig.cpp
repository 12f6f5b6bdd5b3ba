#include "cli/cliconfig.h"

#include <algorithm>

#include "image/configtext.h"

namespace {

std::string PathIn(const std::string& directory, const char* fileName) {
  return directory.empty() ? std::string(fileName) : directory + "/" + fileName;
}

// With --baud alone the Baudrate line of config.cfg is not used, so it need not be
// valid: only Port is looked up.
std::string ReadPortName(const std::string& directory) {
  try {
    return LookupValue(ReadTextFile(PathIn(directory, ConfigFileName)), "Port");
  } catch (const FileOpenError& error) {
    throw StartupError(error.what());
  }
}

PortSettings ReadPort(const CliOptions& options) {
  PortSettings settings;
  if (options.Port && options.Baud) {
    settings.Port = *options.Port;
    settings.Baudrate = *options.Baud;
  } else if (options.Baud) {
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
