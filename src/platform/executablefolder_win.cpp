#include <windows.h>

#include <filesystem>
#include <vector>

#include "platform/executablefolder.h"
#include "platform/widestring_win.h"

std::string ExecutableFolder() {
  // The buffer grows until the whole path fits (long paths exceed MAX_PATH).
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) {
      return Narrow(
          std::filesystem::path(std::wstring(path.data(), length)).parent_path().wstring());
    }
    path.resize(path.size() * 2);
  }
}
