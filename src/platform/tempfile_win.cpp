#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <random>

#include "platform/tempfile.h"
#include "platform/widestring_win.h"

namespace {

constexpr int NameAttempts = 100;
constexpr int RandomLetters = 6;
constexpr char Suffix[] = ".tmp";
constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned LetterCount = sizeof Letters - 1;

std::string RandomName(const std::string& prefix) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string name = prefix;
  auto bits = static_cast<std::uint32_t>(random());
  for (int i = 0; i < RandomLetters; ++i, bits /= LetterCount) name += Letters[bits % LetterCount];
  return name + Suffix;
}

bool IsTempName(const std::string& name, const std::string& prefix) {
  const std::size_t length = prefix.size() + RandomLetters + sizeof Suffix - 1;
  return name.size() == length && name.starts_with(prefix) && name.ends_with(Suffix);
}

}  // namespace

// The C library opens without FILE_SHARE_DELETE, so nobody can remove the file while
// its descriptor is open: that is the hold RemoveStaleTempFiles respects.
int CreateTempFile(const std::string& directory, const std::string& prefix, std::string& name) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    name = directory + "\\" + RandomName(prefix);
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
      ::FindFirstFileW(Widen(directory + "\\" + prefix + "*" + Suffix).c_str(), &found);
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
