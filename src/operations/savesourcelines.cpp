#include "operations/savesourcelines.h"

#include "image/configtext.h"

bool SaveSourceLines(const ProgramState& state, Shell& shell, const std::string& path) {
  if (WriteTextFile(path, state.SourceLines)) return true;
  shell.ShowError("Saving the file " + path + " caused an error");
  return false;
}
