#include "operations/startupconfig.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "image/namevalue.h"
#include "image/strtoint.h"
#include "image/textfile.h"
#include "link/transceiver.h"

namespace {

std::string PathIn(const std::string& directory, const char* fileName) {
  if (directory.empty()) return fileName;
  return directory + "/" + fileName;
}

// The name is the file's own name, not the path: the message reads as the user's
// configuration file names it.
StartupError FormatError(const char* fileName, const std::string& reason) {
  return StartupError(std::string("File ") + fileName + " format error\n" + reason);
}

TextLines ReadLines(const std::string& path) {
  try {
    return ReadTextFile(path);
  } catch (const FileOpenError& error) {
    throw StartupError(error.what());
  }
}

std::int32_t ToInteger(const std::string& text, const char* fileName) {
  try {
    return StrToInt(text);
  } catch (const ConversionError& error) {
    throw FormatError(fileName, error.what());
  }
}

// The value of a key config.cfg must have; a missing line is named, where an empty value
// would only show up later as a port that does not open.
std::string RequiredValue(const TextLines& lines, const char* key) {
  std::optional<std::string> value = FindValue(lines, key);
  if (!value) throw StartupError(std::string(ConfigFileName) + " has no " + key + " line");
  return std::move(*value);
}

// No device path is that long; a huge value would only flood the messages that show it.
void CheckPortName(const std::string& port) {
  if (port.size() > MaxPortNameLength)
    throw FormatError(ConfigFileName, "The Port value " + Quoted(port) + " is " +
                                          std::to_string(port.size()) + " characters long");
}

// A bus file named relative to config.cfg lies beside it, wherever the program runs.
std::string AnchoredPort(std::string port, const std::string& directory) {
  constexpr std::string_view SimPrefix = "sim:";
  if (directory.empty() || !port.starts_with(SimPrefix)) return port;
  const std::string file = port.substr(SimPrefix.size());
  if (file.empty() || file.front() == '/') return port;
  return std::string(SimPrefix) + directory + "/" + file;
}

std::string PortOf(const TextLines& lines, const std::string& directory) {
  std::string port = RequiredValue(lines, "Port");
  CheckPortName(port);
  return AnchoredPort(std::move(port), directory);
}

// An optional key of config.cfg: its integer value within the limits, or the default.
std::int32_t OptionalInteger(const TextLines& lines, const char* key, std::int32_t fallback,
                             std::int32_t lowest, std::int32_t highest) {
  const std::optional<std::string> text = FindValue(lines, key);
  if (!text) return fallback;
  const std::int32_t value = ToInteger(*text, ConfigFileName);
  if (value < lowest || value > highest) {
    throw FormatError(ConfigFileName, std::string("The ") + key + " value " + Quoted(*text) +
                                          " must lie from " + std::to_string(lowest) + " to " +
                                          std::to_string(highest));
  }
  return value;
}

constexpr std::int32_t LongestRs485Delay = 1000;

LineOptions LineOptionsIn(const TextLines& lines) {
  LineOptions options;
  options.Echo = OptionalInteger(lines, "Echo", 0, 0, 1) == 1;
  options.LowLatency = OptionalInteger(lines, "LowLatency", 1, 0, 1) == 1;
  if (OptionalInteger(lines, "RS485", 0, 0, 1) == 1) {
    Rs485Mode mode;
    mode.RtsOnSend = OptionalInteger(lines, "RS485RtsOnSend", 1, 0, 1) == 1;
    mode.DelayBeforeSendMs = static_cast<std::uint32_t>(
        OptionalInteger(lines, "RS485DelayBeforeSend", 0, 0, LongestRs485Delay));
    mode.DelayAfterSendMs = static_cast<std::uint32_t>(
        OptionalInteger(lines, "RS485DelayAfterSend", 0, 0, LongestRs485Delay));
    options.Rs485 = mode;
  }
  return options;
}

}  // namespace

LineOptions ReadLineOptions(const std::string& directory) {
  return LineOptionsIn(ReadLines(PathIn(directory, ConfigFileName)));
}

std::string ReadPortName(const std::string& directory) {
  return PortOf(ReadLines(PathIn(directory, ConfigFileName)), directory);
}

PortSettings ReadPortSettings(const std::string& directory) {
  const TextLines lines = ReadLines(PathIn(directory, ConfigFileName));
  PortSettings settings;
  settings.Port = PortOf(lines, directory);
  settings.Baudrate = ToInteger(RequiredValue(lines, "Baudrate"), ConfigFileName);
  settings.Line = LineOptionsIn(lines);
  return settings;
}

std::vector<DeviceItem> ReadDeviceItems(const std::string& directory) {
  const TextLines lines = ReadLines(PathIn(directory, ItemsFileName));
  // The address is looked up by name, so names that differ only in letter case share
  // the address of the first of them. One pass builds the lookup, so that a long list
  // takes time in proportion to its length.
  std::unordered_map<std::string, std::string> firstValue;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos)
      firstValue.try_emplace(FoldedKey(line.substr(0, equals)), line.substr(equals + 1));
  }
  const std::string noValue;
  std::vector<DeviceItem> items;
  items.reserve(lines.size());
  for (const std::string& line : lines) {
    DeviceItem item;
    item.Name = LineName(line);
    const auto value = firstValue.find(FoldedKey(item.Name));
    const std::string& text = value == firstValue.end() ? noValue : value->second;
    item.Address = ToByte(ToInteger(text, ItemsFileName));
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<DataContainer> ReadPrefixBytes(const std::string& directory) {
  const std::string path = PathIn(directory, PrefixFileName);
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return std::nullopt;
  const TextLines lines = ReadLines(path);
  // The whole prefix goes out in one write through the port's transmit buffer.
  if (lines.size() > static_cast<std::size_t>(Transceiver::BufferSize))
    throw PrefixTooLong(lines.size());
  DataContainer bytes(static_cast<std::uint32_t>(lines.size() > 0 ? lines.size() : 1));
  for (const std::string& line : lines) bytes.Push(ToByte(ToInteger(line, PrefixFileName)));
  return bytes;
}

StartupError PrefixTooLong(std::size_t bytes) {
  return FormatError(PrefixFileName,
                     "The prefix has " + std::to_string(bytes) + " bytes; at most " +
                         std::to_string(Transceiver::BufferSize) + " fit the transmit buffer");
}
