#include "cli/cliconfig.h"

#include <algorithm>

#include "operations/configfolder.h"

namespace {

constexpr const char* WithoutConfig =
    "\nName the port with --port NAME and --baud N, or the folder with --config-dir DIR.";

std::string Folder(const CliOptions& options) {
  if (!options.ConfigDir.empty()) return options.ConfigDir;
  const std::vector<std::string> folders = ConfigSearchFolders();
  if (const std::optional<std::string> found = FindConfigFolder(folders)) return *found;
  if (options.Port && options.Baud) return {};  // config.cfg is not needed
  throw StartupError(ConfigNotFound(folders).what() + std::string(WithoutConfig));
}

PortSettings ReadPort(const CliOptions& options, const std::string& folder) {
  PortSettings settings;
  if (options.Port && options.Baud) {
    settings.Port = *options.Port;
    settings.Baudrate = *options.Baud;
  } else if (options.Baud) {
    // The Baudrate line of config.cfg is not used, so it need not be valid.
    settings.Port = ReadPortName(folder);
    settings.Baudrate = *options.Baud;
    settings.Line = ReadLineOptions(folder);
  } else {
    settings = ReadPortSettings(folder);
    if (options.Port) settings.Port = *options.Port;
  }
  if (options.Echo) settings.Line.Echo = true;
  if (options.NoLowLatency) settings.Line.LowLatency = false;
  return settings;
}

}  // namespace

bool NeedsItems(const CliOptions& options) {
  return options.All || std::any_of(options.Devices.begin(), options.Devices.end(),
                                    [](const DeviceSelector& selector) { return selector.ByName; });
}

CliConfig LoadCliConfig(const CliOptions& options) {
  CliConfig config;
  config.Folder = Folder(options);
  config.Port = ReadPort(options, config.Folder);
  if (NeedsItems(options)) {
    config.Items = ReadDeviceItems(config.Folder);
  } else {
    // Only to name a device given by its address in the log: a missing or wrong items.cfg
    // does not stop a run that does not need it.
    try {
      config.Items = ReadDeviceItems(config.Folder);
    } catch (const StartupError&) {
    }
  }
  config.Prefix = ReadPrefixBytes(config.Folder);
  return config;
}
