#include "cli/sourceinput.h"

#include <filesystem>
#include <system_error>

#include "image/filebytes.h"
#include "image/textfile.h"
#include "platform/filedescriptor.h"
#include "platform/fileopen.h"
#include "platform/filestatus.h"

bool ReadsStandardInput(const std::string& file) {
  return IsStandardStream(file) || NamesOpenFile(file, StandardInput);
}

std::string ReadSourceBytes(const std::string& file) {
  if (IsStandardStream(file)) return ReadStreamBytes(StandardInput, file);
  std::error_code code;
  const std::filesystem::file_type type = std::filesystem::status(file, code).type();
  if (type == std::filesystem::file_type::fifo) {
    // A pipe (also /dev/stdin on a pipe) blocks in open() until its writer comes, as
    // it does for any reader.
    FileDescriptor fifo(OpenPipeForReading(file));
    if (fifo.Get() < 0) throw FileOpenError(file);
    return ReadStreamBytes(fifo.Get(), file);
  }
  // Standard input on a terminal or a socket, named as /dev/stdin.
  if (type != std::filesystem::file_type::regular && ReadsStandardInput(file))
    return ReadStreamBytes(StandardInput, file);
  return ReadFileBytes(file);
}
