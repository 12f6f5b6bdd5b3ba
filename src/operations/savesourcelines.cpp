#include "operations/savesourcelines.h"

#include <cerrno>
#include <cstring>

#include "image/textfile.h"

namespace {

// The reason starts its own line: "It is not a regular file."
std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// "Saving the file <path> caused an error", and the system's reason on its own line.
void ShowSaveError(Shell& shell, const std::string& path, const SaveProblem& problem) {
  std::string text = "Saving the file " + path + " caused an error";
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on
  // "literal" + std::string (its bug 105329).
  if (!problem.Reason.empty()) {
    text += '\n';
    text += Capitalized(problem.Reason);
    text += '.';
  }
  shell.ShowError(text);
}

}  // namespace

bool SaveSourceLines(const ProgramState& state, Shell& shell, const std::string& path) {
  SaveProblem problem;
  if (WriteTextFile(path, state.SourceLines, &problem)) return true;
  ShowSaveError(shell, path, problem);
  return false;
}

bool SaveReadBytes(Shell& shell, const std::string& path, const std::string& bytes) {
  SaveProblem problem;
  if (WriteFileBytes(path, bytes, &problem)) return true;
  ShowSaveError(shell, path, problem);
  return false;
}
