/*
 * Builds the folder names from the environment and returns them without making the folders or
 * checking that they exist. An XDG variable with an absolute path wins over the home folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/userfolders.h"

namespace {

// An absolute path from the environment, or empty: relative values are to be ignored.
std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = AbsoluteVariable("HOME");
  if (!home.empty()) return home;
  // getpwuid points into storage that a later call may overwrite, so the folder is copied at once.
  const passwd* user = ::getpwuid(::getuid());
  return user != nullptr && user->pw_dir != nullptr ? std::string(user->pw_dir) : std::string();
}

}  // namespace

std::string UserConfigFolder() {
  const std::string configHome = AbsoluteVariable("XDG_CONFIG_HOME");
  if (!configHome.empty()) return configHome + "/tarvelin";
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config/tarvelin";
}

std::string SystemConfigFolder() { return "/etc/tarvelin"; }

std::string UserStateFolder() {
  const std::string state = AbsoluteVariable("XDG_STATE_HOME");
  if (!state.empty()) return state + "/tarvelin";
  const char* home = std::getenv("HOME");
  // Without a home the result is empty and not a path at the root, "/.local/state/tarvelin".
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.local/state/tarvelin";
}
