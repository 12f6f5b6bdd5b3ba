// Safe replacement by Windows' rules: the new file is written beside the target, flushed
// to the disk, then put in its place by ReplaceFileW, which keeps the replaced file's
// attributes and security (or moved there when there was none). A folder or a read-only
// file is refused before anything is written.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/filedescriptor.h"
#include "platform/savefile.h"
#include "platform/systemmessage_win.h"
#include "platform/tempfile.h"
#include "platform/widestring_win.h"

namespace {

constexpr char TempPrefix[] = ".tarvelin-";

SaveRefusal Problem(int error, std::string reason) { return SaveRefusal{error, std::move(reason)}; }
SaveRefusal Problem(int error) { return Problem(error, std::strerror(error)); }
// The callers put their own full stop after the reason, as after strerror's.
SaveRefusal SystemProblem(DWORD code) {
  std::string reason = SystemMessage(code);
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return Problem(ErrnoFor(code), reason);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Whether the file there may be replaced, and whether there is one.
SaveRefusal CheckTarget(const std::string& path, bool& exists) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) return SystemProblem(code);
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Problem(EISDIR, "it is a folder");
  } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Problem(EACCES, "it is read-only");
  }
  const DWORD folder = ::GetFileAttributesW(Widen(DirectoryOf(path)).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES) return SystemProblem(::GetLastError());
  if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) return Problem(ENOTDIR);
  return {};
}

// Wine's ReplaceFileW takes full paths only (relative ones fail as ERROR_DIRECTORY).
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return wide;
  full.resize(length);
  return full;
}

}  // namespace

SaveRefusal SaveWholeFile(const std::string& path, const std::string& bytes) {
  bool exists = false;
  if (SaveRefusal refused = CheckTarget(path, exists)) return refused;
  const std::string directory = DirectoryOf(path);
  // What a killed save left here goes first.
  RemoveStaleTempFiles(directory, TempPrefix);
  std::string tempName;
  const int temp = CreateTempFile(directory, TempPrefix, tempName);
  if (temp < 0) return Problem(errno);
  const bool written = WriteAll(temp, bytes.data(), bytes.size()) && ::_commit(temp) == 0;
  const int reason = errno;
  const std::wstring from = FullPath(tempName);
  if (!CloseDescriptor(temp) || !written) {
    ::DeleteFileW(from.c_str());
    return Problem(written ? errno : reason);
  }
  const std::wstring to = FullPath(path);
  const bool placed = exists
                          ? ::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                          : ::MoveFileExW(from.c_str(), to.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!placed) {
    const DWORD code = ::GetLastError();
    ::DeleteFileW(from.c_str());
    return SystemProblem(code);
  }
  return {};
}

SaveRefusal SaveRefusalFor(const std::string& path) {
  bool exists = false;
  return CheckTarget(path, exists);
}
