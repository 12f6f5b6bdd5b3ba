#pragma once

#include <functional>
#include <string>

#include "app/urlopener.h"

class MessageBoxes;
class FileDialogs;

// What the window takes from the world around it: the boxes and dialogs (real ones in
// the product, scripted ones in tests), the browser, and where the files are.
struct AppEnvironment {
  MessageBoxes* Boxes = nullptr;
  FileDialogs* Dialogs = nullptr;
  UrlOpener OpenUrl;
  // config.cfg, items.cfg and prefix.cfg; empty: the first folder of the search
  // (ConfigSearchFolders) that holds config.cfg.
  std::string ConfigDirectory;
  // The model files (see ModelDirectory).
  std::string ModelDirectory;
  // The operation log (JSON lines); empty logs nothing. The program gives the default
  // under the XDG state folder.
  std::string LogPath;
  // The INI file of the remembered folder and recent files; empty for the user's own
  // settings of the program.
  std::string SettingsFile;
  // Called by the start-up when no folder holds a config.cfg (and ConfigDirectory is
  // empty), before it looks again: the program's set-up dialog (OfferFirstSetup); none
  // in tests that want the start-up to fail then.
  std::function<void()> FirstSetup;
};

// The model files of the running program, whatever the working directory: beside the
// executable, under ../share/tarvelin, or where TARVELIN_MODELS says (ModelDirectory).
std::string DefaultModelDirectory();
