#include "image/filebytes.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "image/textfile.h"
#include "image/textlines.h"
#include "platform/filedescriptor.h"
#include "platform/fileopen.h"
#include "platform/filestatus.h"

namespace {

std::string TooLarge() { return "larger than " + std::to_string(MaxTextFileSize >> 20) + " MB"; }

}  // namespace

std::string ReadStreamBytes(int fd, const std::string& name) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const std::int64_t count = ReadSome(fd, chunk, sizeof chunk);
    if (count < 0) {
      throw FileOpenError(name);
    }
    if (count == 0) {
      return bytes;
    }
    bytes.append(chunk, static_cast<std::size_t>(count));
    if (bytes.size() > MaxTextFileSize) {  // a file that grows while read, or an endless pipe
      throw FileOpenError(name, TooLarge());
    }
  }
}

std::string ReadFileBytes(const std::string& path) {
  FileDescriptor file(OpenForReading(path));
  FileStatus info;
  if (file.Get() < 0 || !StatusOf(file.Get(), info)) {
    // Windows opens no folder at all: its cause is named all the same.
    std::error_code error;
    if (std::filesystem::is_directory(
            std::filesystem::path(std::u8string(path.begin(), path.end())), error)) {
      throw FileOpenError(path, "is not a regular file");
    }
    throw FileOpenError(path);
  }
  // A FIFO, a device or a folder typed as a file name: say so, not just "cannot open".
  if (!info.Regular) {
    throw FileOpenError(path, "is not a regular file");
  }
  // A file picked by mistake (an image of a disk, a log) would take all memory.
  if (info.Size > MaxTextFileSize) {
    throw FileOpenError(path, TooLarge());
  }
  return ReadStreamBytes(file.Get(), path);
}

TextLines TextFileLines(std::string bytes, NulCharacter nul) {
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (std::string_view(bytes).starts_with(ByteOrderMark)) bytes.erase(0, ByteOrderMark.size());
  return SplitLines(bytes, nul);
}

std::string TextFileBytes(const TextLines& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}
