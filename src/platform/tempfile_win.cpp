#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/tempfile.h"
#include "platform/tempname.h"
#include "platform/widestring_win.h"

namespace {

constexpr int NameAttempts = 100;

}  // namespace

// The C library opens without FILE_SHARE_DELETE, so nobody can remove the file while
// its descriptor is open: that is the hold RemoveStaleTempFiles respects.
int CreateTempFile(const std::string& directory, const std::string& prefix, std::string& name) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    name = directory + "\\" + RandomTempName(prefix);
    const int fd =
        ::_wopen(Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

void RemoveStaleTempFiles(const std::string& directory, const std::string& prefix) {
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileW(Widen(directory + "\\" + prefix + "*" + TempSuffix).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(found.cFileName);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsTempName(name, prefix))
      continue;
    // Fails while a save in progress holds it open.
    ::DeleteFileW(Widen(directory + "\\" + name).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}
