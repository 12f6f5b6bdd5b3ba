/*
 * Gives tests scratch folders, a scoped working directory, whole-file reading and writing, and a
 * PATH lookup. Both classes undo their work in destructors that pass error codes, because an
 * exception leaving a destructor would end the program. TempDir::Write relies on WriteFile, which
 * reports failure by throwing, whereas ReadFile gives empty text.
 */
#include "testfiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  // Throws when the folder cannot be entered; the destructor then does not run, and the directory
  // is unchanged.
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

// As mkdtemp does, portably: a new folder of a random name, for our user alone.
TempDir::TempDir() {
  static thread_local std::mt19937 random{std::random_device{}()};
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tarvelin-test-";
    // sizeof counts the closing null too, hence the - 1, which leaves 36 characters.
    for (int i = 0; i < 6; ++i) name += Letters[random() % (sizeof Letters - 1)];
    const std::filesystem::path folder = base / name;
    std::error_code code;
    // Also false for a folder that already exists, so an existing one is not taken over; another
    // name is tried.
    if (!std::filesystem::create_directory(folder, code)) continue;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, code);
    path_ = folder.string();
    return;
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner rights come back first, since entries of a read-only folder cannot be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  const std::string path = File(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFile(path, text);
  return path;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry, which on Unix means the current directory, is skipped.
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}
