#include "image/textfile.h"

// Whole-file reading and safe replacement of text files and images.
#include <cerrno>
#include <string>

#include "image/filebytes.h"
#include "platform/savefile.h"

namespace {

SaveProblem ProblemOf(const SaveRefusal& refusal) { return {refusal.Error, refusal.Reason}; }

}  // namespace

TextLines ReadTextFile(const std::string& path, NulCharacter nul) {
  return TextFileLines(ReadFileBytes(path), nul);
}

bool WriteTextFile(const std::string& path, const TextLines& lines, SaveProblem* problem) {
  return WriteFileBytes(path, TextFileBytes(lines), problem);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes, SaveProblem* problem) {
  const SaveRefusal refused = SaveWholeFile(path, bytes);
  if (!refused) return true;
  // The reason for the caller, and errno for those that only look there.
  if (problem != nullptr) *problem = ProblemOf(refused);
  errno = refused.Error;
  return false;
}

SaveProblem SaveTargetProblem(const std::string& path) { return ProblemOf(SaveRefusalFor(path)); }
