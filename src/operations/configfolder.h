#pragma once

#include <optional>
#include <string>
#include <vector>

#include "operations/startupconfig.h"

// Where config.cfg, items.cfg and prefix.cfg are read from. The three files always come
// from one folder, so that a prefix or a device list is never mixed in from elsewhere.

// The folders searched, in order: the working directory (""), $XDG_CONFIG_HOME/tarvelin
// ($HOME/.config/tarvelin when that is unset, empty or relative), /etc/tarvelin.
std::vector<std::string> ConfigSearchFolders();

// The user's own folder: $XDG_CONFIG_HOME/tarvelin, or $HOME/.config/tarvelin when that is
// unset, empty or relative; empty when there is no home either (%APPDATA%\tarvelin on
// Windows). The platform defines it (platform/userfolders.h).
std::string UserConfigFolder();

// The first of the folders that holds a config.cfg; none when no folder does.
std::optional<std::string> FindConfigFolder(const std::vector<std::string>& folders);

// The folder to read from: given when not empty (--config-dir), otherwise the first
// searched folder that holds config.cfg. Throws ConfigNotFound when none does.
std::string LocateConfigFolder(const std::string& given = "");

// "Cannot open file config.cfg (looked in /home/ann/board, /home/ann/.config/tarvelin and
// /etc/tarvelin)": every folder searched, the working directory by its full path.
StartupError ConfigNotFound(const std::vector<std::string>& folders);
