#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/filestatus.h"
#include "platform/widestring_win.h"

namespace {

// A file's identity: its volume and its index there.
bool Identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info) != 0;
}

}  // namespace

bool StatusOf(int fd, FileStatus& status) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) return false;
  status.Regular = (info.st_mode & _S_IFMT) == _S_IFREG;
  status.Size = static_cast<std::uintmax_t>(info.st_size);
  return true;
}

bool NamesOpenFile(const std::string& path, int fd) {
  BY_HANDLE_FILE_INFORMATION open{};
  if (!Identify(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), open)) return false;
  // No access asked for: only the identity is read, and any file may be looked at so.
  const HANDLE named =
      ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool identified = Identify(named, info);
  if (named != INVALID_HANDLE_VALUE) ::CloseHandle(named);
  return identified && info.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
         info.nFileIndexHigh == open.nFileIndexHigh && info.nFileIndexLow == open.nFileIndexLow;
}
