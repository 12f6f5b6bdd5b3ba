#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/appendfile.h"
#include "platform/widestring_win.h"

// The log lives in the user's own profile (%LOCALAPPDATA%), whose permissions already
// keep it private; only what is not a regular file is refused here.
int OpenAppendFile(const std::string& path, std::string& error) {
  const std::filesystem::path file(Widen(path));
  std::error_code code;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), code);
  if (code) {
    error =
        "Cannot make the folder " + Narrow(file.parent_path().wstring()) + ": " + code.message();
    return -1;
  }
  const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    error = "Cannot open the log " + path + ": " + std::strerror(errno);
    return -1;
  }
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    error = "Cannot open the log " + path + ": it is not a regular file";
    return -1;
  }
  return fd;
}
