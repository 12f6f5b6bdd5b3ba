#include "operations/savesourcelines.h"

#include <cerrno>
#include <cstring>

#include "image/configtext.h"

bool SaveSourceLines(const ProgramState& state, Shell& shell, const std::string& path) {
  if (WriteTextFile(path, state.SourceLines)) return true;
  const int reason = errno;
  std::string text = "Saving the file " + path + " caused an error";
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on
  // "literal" + std::string (its bug 105329).
  if (reason != 0) {
    text += '\n';
    text += std::strerror(reason);
    text += '.';
  }
  shell.ShowError(text);
  return false;
}
