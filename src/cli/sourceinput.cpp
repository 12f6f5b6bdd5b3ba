#include "cli/sourceinput.h"

#include <sys/stat.h>
#include <unistd.h>

#include "image/filebytes.h"
#include "image/textfile.h"
#include "platform/filedescriptor.h"
#include "platform/fileopen.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool ReadsStandardInput(const std::string& file) {
  if (IsStandardStream(file)) return true;
  struct stat named {};
  struct stat input {};
  return ::stat(file.c_str(), &named) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
         SameFile(named, input);
}

std::string ReadSourceBytes(const std::string& file) {
  if (IsStandardStream(file)) return ReadStreamBytes(STDIN_FILENO, file);
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
    // A pipe (also /dev/stdin on a pipe) blocks in open() until its writer comes, as
    // it does for any reader.
    FileDescriptor fifo(OpenPipeForReading(file));
    if (fifo.Get() < 0) throw FileOpenError(file);
    return ReadStreamBytes(fifo.Get(), file);
  }
  // Standard input on a terminal or a socket, named as /dev/stdin.
  if (!S_ISREG(info.st_mode) && ReadsStandardInput(file))
    return ReadStreamBytes(STDIN_FILENO, file);
  return ReadFileBytes(file);
}
