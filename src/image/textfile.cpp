// Whole-file reading and safe replacement of text files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "image/configtext.h"
#include "image/filebytes.h"
#include "image/filedescriptor.h"

namespace {

constexpr int TempNameAttempts = 100;

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;  // nothing taken and no reason given: no room
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a save to path replaces: the file a symbolic link names, so that the
// link stays a link. Empty when path is a link that leads nowhere.
std::string ReplacedFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return path;
  }
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// An existing file may be replaced only when it is a regular file that we may write:
// the save must not turn a read-only file or a device into something else.
bool MayReplace(const std::string& target, struct stat& info, bool& exists) {
  if (::stat(target.c_str(), &info) != 0) {
    exists = false;
    return errno == ENOENT;
  }
  exists = true;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (::access(target.c_str(), W_OK) != 0) return false;
  // Root may write anything, so its access check passes a file that nobody may write;
  // such a file is kept as it is, for root too.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

// The new file takes the owner, group and permissions of the one it replaces, so that a
// save as root does not make another user's file root's. The owner must be kept; the
// group is kept where we may set it. Permissions last: a change of owner clears set-id bits.
bool KeepOwnerAndMode(int fd, const struct stat& info) {
  if (::fchown(fd, info.st_uid, info.st_gid) != 0 && info.st_uid != ::geteuid()) return false;
  return ::fchmod(fd, info.st_mode & 07777) == 0;
}

// The folder a new file is made in must exist and let us make files in it.
bool FolderTakesFiles(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// Creates a new file with a unique name in directory; the mode 0666 is narrowed by the
// umask as for any new file. Sets name; returns the descriptor or -1.
int CreateTempFile(const std::string& directory, std::string& name) {
  std::random_device random;
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
    name = directory + "/.tarvelin-";
    std::uint32_t bits = random();
    for (int i = 0; i < 6; ++i, bits /= 36) {
      name += Letters[bits % 36];
    }
    name += ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

std::string JoinLines(const TextLines& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) {
    size += line.size() + 2;
  }
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Makes the rename itself durable; a failure here leaves the new file in place anyway.
void SyncDirectory(const std::string& directory) {
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) {
    ::fsync(dir.Get());
  }
}

}  // namespace

TextLines ReadTextFile(const std::string& path, NulCharacter nul) {
  return TextFileLines(ReadFileBytes(path), nul);
}

bool WriteTextFile(const std::string& path, const TextLines& lines) {
  const std::string target = ReplacedFile(path);
  struct stat info {};
  bool exists = false;
  if (target.empty() || !MayReplace(target, info, exists)) {
    return false;
  }
  const std::string directory = DirectoryOf(target);
  std::string tempName;
  FileDescriptor temp(CreateTempFile(directory, tempName));
  if (temp.Get() < 0) {
    return false;
  }
  const bool written = (!exists || KeepOwnerAndMode(temp.Get(), info)) &&
                       WriteAll(temp.Get(), JoinLines(lines)) && ::fsync(temp.Get()) == 0;
  if (!temp.Close() || !written || ::rename(tempName.c_str(), target.c_str()) != 0) {
    const int reason = errno;
    ::unlink(tempName.c_str());
    errno = reason;
    return false;
  }
  SyncDirectory(directory);
  return true;
}

int SaveTargetError(const std::string& path) {
  const std::string target = ReplacedFile(path);
  struct stat info {};
  bool exists = false;
  if (target.empty()) return ENOENT;
  if (!MayReplace(target, info, exists)) return errno;
  if (!FolderTakesFiles(DirectoryOf(target))) return errno;
  return 0;
}
