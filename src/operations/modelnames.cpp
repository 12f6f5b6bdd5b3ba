#include "operations/modelnames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "image/modelfile.h"
#include "image/textfile.h"

namespace {

// A model file's name: six hexadecimal digits of its signature and ".cfg".
bool IsModelFileName(const std::string& name) {
  constexpr std::size_t Digits = 6;
  return name.size() == Digits + 4 && name.ends_with(".cfg") &&
         std::all_of(name.begin(), name.begin() + Digits,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> ModelNames(const std::string& modelDirectory) {
  std::vector<std::string> names;
  std::error_code error;
  // With an error code throughout: a folder that goes away midway ends the list.
  for (std::filesystem::directory_iterator it(modelDirectory, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (!IsModelFileName(path.filename().string())) continue;
    try {
      std::string name = ModelFile(path.string()).DeviceName();
      if (!name.empty()) names.push_back(std::move(name));
    } catch (const FileOpenError&) {
      // An unreadable model file is one model fewer to pick from, not a reason to fail.
    }
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Folded(a) < Folded(b); });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) {
                            return Folded(a) == Folded(b);
                          }),
              names.end());
  return names;
}
