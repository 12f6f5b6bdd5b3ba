#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "platform/userfolders.h"
#include "platform/widestring_win.h"

namespace {

// The folder the environment names (so that a test or a portable setup can move it),
// else the one the shell knows, with \tarvelin added.
std::string TarvelinFolder(const wchar_t* variable, const KNOWNFOLDERID& known) {
  const wchar_t* value = ::_wgetenv(variable);
  std::wstring folder = value != nullptr ? value : L"";
  if (folder.empty()) {
    wchar_t* path = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(known, 0, nullptr, &path)) && path != nullptr)
      folder = path;
    ::CoTaskMemFree(path);
  }
  if (folder.empty()) return {};
  return Narrow(folder) + "\\tarvelin";
}

}  // namespace

std::string UserConfigFolder() { return TarvelinFolder(L"APPDATA", FOLDERID_RoamingAppData); }

std::string SystemConfigFolder() { return TarvelinFolder(L"PROGRAMDATA", FOLDERID_ProgramData); }

std::string UserStateFolder() { return TarvelinFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData); }
