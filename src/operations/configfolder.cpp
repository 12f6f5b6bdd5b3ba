/*
 * Picks the one folder the configuration is read from. A folder given by the caller is taken as it
 * is; otherwise the candidates are tried in order and the first with a config file wins. When none
 * has one, the same candidate list goes into the error, so the message names the places that were
 * tried.
 */
#include "operations/configfolder.h"

#include <filesystem>
#include <system_error>

#include "platform/userfolders.h"

namespace {

// The empty string stands for the working directory. Looking that up can itself fail, so a phrase
// replaces it instead of an exception.
std::string Shown(const std::string& folder) {
  if (!folder.empty()) return folder;
  std::error_code code;
  const std::filesystem::path here = std::filesystem::current_path(code);
  return code ? std::string("the current folder") : here.string();
}

}  // namespace

std::vector<std::string> ConfigSearchFolders() {
  std::vector<std::string> folders{""};
  const std::string user = UserConfigFolder();
  if (!user.empty()) folders.push_back(user);
  const std::string system = SystemConfigFolder();
  if (!system.empty()) folders.push_back(system);
  return folders;
}

std::optional<std::string> FindConfigFolder(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    // An empty folder must give the bare file name; with the slash added it would mean the root
    // directory.
    const std::string path = folder.empty() ? ConfigFileName : folder + "/" + ConfigFileName;
    std::error_code code;
    // A config.cfg that is there but unreadable is still the one meant: reading it says why.
    if (std::filesystem::exists(path, code)) return folder;
  }
  return std::nullopt;
}

std::string LocateConfigFolder(const std::string& given) {
  if (!given.empty()) return given;
  const std::vector<std::string> folders = ConfigSearchFolders();
  std::optional<std::string> found = FindConfigFolder(folders);
  if (!found) throw ConfigNotFound(folders);
  return *found;
}

StartupError ConfigNotFound(const std::vector<std::string>& folders) {
  std::string searched;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Three folders a, b, c read "a, b and c"; a single one gets no separator.
    if (i > 0) searched += i + 1 == folders.size() ? " and " : ", ";
    searched += Shown(folders[i]);
  }
  return StartupError(std::string("Cannot open file ") + ConfigFileName + " (looked in " +
                      searched + ")");
}
