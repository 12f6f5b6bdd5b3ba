/*
 * Tries candidate folders in a fixed order and returns the first that fits; the rule takes its
 * inputs as arguments, and a thin wrapper supplies them from the running process.
 */
#include "image/modeldirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/executablefolder.h"

namespace {

bool IsFolder(const std::filesystem::path& path) {
  // The error_code overload returns false on a failed check instead of throwing, so an unreadable
  // folder just moves the search on.
  std::error_code code;
  return std::filesystem::is_directory(path, code);
}

}  // namespace

std::string ModelDirectoryFor(const std::string& exeFolder, const std::string& fromEnvironment) {
  // Returned without an existence check, so a mistyped folder is not silently replaced by another
  // one.
  if (!fromEnvironment.empty()) return fromEnvironment;
  const std::filesystem::path beside = std::filesystem::path(exeFolder) / "AVR_signatures";
  if (IsFolder(beside)) return beside.string();
  // For /opt/x/bin, parent_path gives /opt/x; with a trailing slash it would drop only the slash.
  const std::filesystem::path installed =
      std::filesystem::path(exeFolder).parent_path() / "share" / "tarvelin" / "AVR_signatures";
  if (IsFolder(installed)) return installed.string();
  return beside.string();
}

std::string ModelDirectory() {
  const char* fromEnvironment = std::getenv("TARVELIN_MODELS");
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  return ModelDirectoryFor(ExecutableFolder(), fromEnvironment != nullptr ? fromEnvironment : "");
}
