/*
 * Makes and cleans up temporary files in such a way that both can go on at once in different
 * processes. Each side takes the flock without waiting and then compares the open file with what
 * the name now leads to; only when they match does the creator keep the file or the cleaner delete
 * it. The lock ends when the descriptor is closed, so the caller of CreateTempFile must keep it
 * open until the rename.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/tempfile.h"
#include "platform/tempname.h"

namespace {

constexpr int NameAttempts = 100;

// An inode number is unique only within its device, so both are compared.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int CreateTempFile(const std::string& directory, const std::string& prefix, std::string& name) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    name = directory + "/" + RandomTempName(prefix);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A cleaner may have taken the file between its creation and the lock; then the name
    // is no longer ours and we start again.
    struct stat own {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &own) == 0 &&
        ::lstat(name.c_str(), &named) == 0 && SameFile(own, named)) {
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void RemoveStaleTempFiles(const std::string& directory, const std::string& prefix) {
  DIR* folder = ::opendir(directory.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (!IsTempName(name, prefix)) continue;
    const std::string path = directory + "/" + name;
    // O_NONBLOCK keeps the open from hanging on a FIFO with such a name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // The unlink happens while the lock is held, so a creator that has just made this file fails
    // to lock it and takes another name.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        SameFile(held, named)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(folder);
}
