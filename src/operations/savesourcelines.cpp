#include "operations/savesourcelines.h"

#include <cerrno>
#include <cstring>

#include "image/configtext.h"

bool SaveSourceLines(const ProgramState& state, Shell& shell, const std::string& path) {
  if (WriteTextFile(path, state.SourceLines)) return true;
  const int reason = errno;
  std::string text = "Saving the file " + path + " caused an error";
  if (reason != 0) text += "\n" + std::string(std::strerror(reason)) + ".";
  shell.ShowError(text);
  return false;
}
