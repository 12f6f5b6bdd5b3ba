#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/filedescriptor.h"
#include "platform/savefile.h"
#include "platform/tempfile.h"
#include "platform/trustedlink.h"
#include "platform/username_linux.h"

namespace {

constexpr char TempPrefix[] = ".tarvelin-";

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

SaveRefusal Problem(int error, std::string reason) { return SaveRefusal{error, std::move(reason)}; }
SaveRefusal Problem(int error) { return Problem(error, std::strerror(error)); }

// An existing file may be replaced only when it is a regular file that we may write and
// whose owner the new file can keep: the save must not turn a read-only file or a device
// into something else, nor another user's file into ours. Decided before anything is
// written, so that a read can refuse its FILE before it spends its time on the device.
SaveRefusal ReplaceProblem(const std::string& target, struct stat& info, bool& exists) {
  exists = false;
  if (::stat(target.c_str(), &info) != 0) {
    return errno == ENOENT ? SaveRefusal{} : Problem(errno);
  }
  exists = true;
  if (S_ISDIR(info.st_mode)) return Problem(EISDIR, "it is a folder");
  if (!S_ISREG(info.st_mode)) return Problem(EINVAL, "it is not a regular file");
  // Root may write anything, so its access check passes a file that nobody may write;
  // such a file is kept as it is, for root too.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return Problem(EACCES, "it is read-only");
  }
  if (::access(target.c_str(), W_OK) != 0) return Problem(errno);
  // Only root may give the new file another owner.
  if (info.st_uid != ::geteuid() && ::geteuid() != 0) {
    return Problem(EPERM, "it belongs to user " + UserName(info.st_uid) + ", and a save by user " +
                              UserName(::geteuid()) + " cannot keep that owner");
  }
  return {};
}

// The new file takes the owner, group and permissions of the one it replaces, so that a
// save as root does not make another user's file root's. The owner must be kept; the
// group is kept where we may set it. Permissions last: a change of owner clears set-id bits.
bool KeepOwnerAndMode(int fd, const struct stat& info) {
  if (::fchown(fd, info.st_uid, info.st_gid) != 0 && info.st_uid != ::geteuid()) return false;
  return ::fchmod(fd, info.st_mode & 07777) == 0;
}

// The folder a new file is made in must exist and let us make files in it.
SaveRefusal FolderProblem(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return Problem(errno);
  if (!S_ISDIR(info.st_mode)) return Problem(ENOTDIR);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return Problem(errno);
  return {};
}

// The file to replace and whether it exists, or why the save is refused.
SaveRefusal CheckTarget(const std::string& path, std::string& target, struct stat& info,
                        bool& exists) {
  const SaveTarget resolved = ResolveSaveTarget(path);
  if (resolved.Path.empty()) return Problem(resolved.Error, resolved.Refusal);
  target = resolved.Path;
  if (SaveRefusal problem = ReplaceProblem(target, info, exists)) return problem;
  return FolderProblem(DirectoryOf(target));
}

// Makes the rename itself durable; a failure here leaves the new file in place anyway.
void SyncDirectory(const std::string& directory) {
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) {
    ::fsync(dir.Get());
  }
}

}  // namespace

SaveRefusal SaveWholeFile(const std::string& path, const std::string& bytes) {
  std::string target;
  struct stat info {};
  bool exists = false;
  if (SaveRefusal refused = CheckTarget(path, target, info, exists)) return refused;
  const std::string directory = DirectoryOf(target);
  // What a killed save left here goes first.
  RemoveStaleTempFiles(directory, TempPrefix);
  std::string tempName;
  FileDescriptor temp(CreateTempFile(directory, TempPrefix, tempName));
  if (temp.Get() < 0) return Problem(errno);
  const bool written = (!exists || KeepOwnerAndMode(temp.Get(), info)) &&
                       WriteAll(temp.Get(), bytes.data(), bytes.size()) && ::fsync(temp.Get()) == 0;
  if (!temp.Close() || !written || ::rename(tempName.c_str(), target.c_str()) != 0) {
    const int reason = errno;
    ::unlink(tempName.c_str());
    return Problem(reason);
  }
  SyncDirectory(directory);
  return {};
}

SaveRefusal SaveRefusalFor(const std::string& path) {
  std::string target;
  struct stat info {};
  bool exists = false;
  return CheckTarget(path, target, info, exists);
}
