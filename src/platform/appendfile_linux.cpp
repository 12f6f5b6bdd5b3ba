#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/appendfile.h"
#include "platform/trustedlink.h"

namespace {

constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateFile = 0600;

// Makes the folders above path that are missing, each 0700 whatever the umask.
bool MakeFolders(const std::string& path, std::string& failed) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), PrivateFolder) == 0) {
      ::chmod(folder.c_str(), PrivateFolder);
    } else if (errno != EEXIST) {
      failed = folder;
      return false;
    }
  }
  return true;
}

}  // namespace

int OpenAppendFile(const std::string& path, std::string& error) {
  const SaveTarget target = ResolveSaveTarget(path);
  if (target.Path.empty()) {
    error = "Cannot open the log " + path + ": " + target.Refusal;
    return -1;
  }
  std::string folder;
  if (!MakeFolders(target.Path, folder)) {
    error = "Cannot make the folder " + folder + ": " + std::strerror(errno);
    return -1;
  }
  // O_NONBLOCK: a FIFO with no reader must not hold the program in open(). O_NOFOLLOW:
  // a link put in place since the check is not followed either.
  const int fd = ::open(
      target.Path.c_str(),
      O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, PrivateFile);
  if (fd < 0) {
    error = "Cannot open the log " + path + ": " +
            (errno == ENXIO ? std::string("it is not a regular file") : std::strerror(errno));
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "Cannot open the log " + path + ": it is not a regular file";
    return -1;
  }
  return fd;
}
