#include "operations/startupconfig.h"

#include <filesystem>
#include <system_error>

#include "image/configtext.h"
#include "link/comport.h"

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

}  // namespace

PortSettings ReadPortSettings(const std::string& directory) {
  const TextLines lines = ReadLines(PathIn(directory, ConfigFileName));
  PortSettings settings;
  settings.Port = LookupValue(lines, "Port");
  settings.Baudrate = ToInteger(LookupValue(lines, "Baudrate"), ConfigFileName);
  return settings;
}

std::vector<DeviceItem> ReadDeviceItems(const std::string& directory) {
  const TextLines lines = ReadLines(PathIn(directory, ItemsFileName));
  std::vector<DeviceItem> items;
  items.reserve(lines.size());
  for (const std::string& line : lines) {
    DeviceItem item;
    item.Name = LineName(line);
    // The address is looked up by name, so names that differ only in letter case
    // share the address of the first of them.
    item.Address = ToByte(ToInteger(LookupValue(lines, item.Name), ItemsFileName));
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
  if (lines.size() > static_cast<std::size_t>(COMport::BufferSize))
    throw PrefixTooLong(lines.size());
  DataContainer bytes(static_cast<std::uint32_t>(lines.size() > 0 ? lines.size() : 1));
  for (const std::string& line : lines) bytes.Push(ToByte(ToInteger(line, PrefixFileName)));
  return bytes;
}

StartupError PrefixTooLong(std::size_t bytes) {
  return FormatError(PrefixFileName, "The prefix has " + std::to_string(bytes) +
                                         " bytes; at most " + std::to_string(COMport::BufferSize) +
                                         " fit the transmit buffer");
}
