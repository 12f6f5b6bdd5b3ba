/*
 * Fills the device placeholders of a file pattern and finds the first path that two addresses
 * would share. The search compares expanded paths, so it also sees names that become equal only
 * once "/" has turned into "_".
 */
#include "cli/outputpath.h"

#include <algorithm>
#include <map>

namespace {

constexpr const char* AddressField = "{address}";
constexpr const char* NameField = "{name}";

std::string ReplaceAll(std::string text, const std::string& field, const std::string& value) {
  // The search resumes behind the inserted value. A device named "{name}" would otherwise be
  // replaced by itself without end.
  for (auto at = text.find(field); at != std::string::npos;
       at = text.find(field, at + value.size())) {
    text.replace(at, field.size(), value);
  }
  return text;
}

}  // namespace

std::string ExpandOutputPath(const std::string& pattern, const DeviceTarget& target) {
  const std::string address = std::to_string(target.Address);
  std::string name = target.Name.empty() ? address : target.Name;
  std::replace(name.begin(), name.end(), '/', '_');
  // The address goes in first, so "{address}" inside a device's name stays as it is.
  return ReplaceAll(ReplaceAll(pattern, AddressField, address), NameField, name);
}

bool HasDevicePlaceholder(const std::string& pattern) {
  return pattern.find(AddressField) != std::string::npos ||
         pattern.find(NameField) != std::string::npos;
}

std::optional<std::string> SharedOutputPath(const std::string& pattern,
                                            const std::vector<DeviceTarget>& targets) {
  std::map<std::string, std::uint8_t> owners;
  for (const DeviceTarget& target : targets) {
    const std::string path = ExpandOutputPath(pattern, target);
    const auto [owner, added] = owners.emplace(path, target.Address);
    // The same device listed twice, by name and by address, is not a conflict.
    if (!added && owner->second != target.Address) return path;
  }
  return std::nullopt;
}
