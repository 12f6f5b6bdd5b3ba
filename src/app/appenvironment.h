#pragma once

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
  // The model files: AVR_signatures beside the executable.
  std::string ModelDirectory;
  // The operation log (JSON lines); empty logs nothing. The program gives the default
  // under the XDG state folder.
  std::string LogPath;
};

// The AVR_signatures directory beside the running executable, whatever the working
// directory.
std::string DefaultModelDirectory();
