#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/fileopen.h"
#include "platform/widestring_win.h"

namespace {

// Binary: the C library must not turn "\r\n" into "\n" on the way.
int Open(const std::string& path, int flags) {
  return ::_wopen(Widen(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

}  // namespace

int OpenForReading(const std::string& path) { return Open(path, _O_RDONLY); }

int OpenPipeForReading(const std::string& path) { return Open(path, _O_RDONLY); }

int OpenOrCreate(const std::string& path) { return Open(path, _O_RDWR | _O_CREAT); }
