#pragma once

#include <string>

// Where Tarvelin keeps its files for the user and for the machine, by the platform's
// rules. Each is empty when the system does not say.

// The user's configuration folder: $XDG_CONFIG_HOME/tarvelin ($HOME/.config/tarvelin when
// that is unset, empty or relative) on Linux; %APPDATA%\tarvelin on Windows.
std::string UserConfigFolder();

// The machine's configuration folder: /etc/tarvelin; %PROGRAMDATA%\tarvelin on Windows.
std::string SystemConfigFolder();

// The user's state folder, where the operation log goes: $XDG_STATE_HOME/tarvelin
// ($HOME/.local/state/tarvelin when that is unset, empty or relative);
// %LOCALAPPDATA%\tarvelin on Windows.
std::string UserStateFolder();
