#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files for the tests that look at what the program read and what it left behind.

// A fresh directory under the system's temporary directory, removed with everything in
// it (also when a test left it read-only).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string operator/(const std::string& name) const { return File(name); }
  // Writes text exactly as given to a file below the directory, making the folders on
  // the way; returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

// Runs in another working directory until it goes out of scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string previous_;
};

// Writes text exactly as given; throws when the file cannot be written.
void WriteFile(const std::string& path, const std::string& text);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A program of this name is on PATH: an outside tool (srec_cat, objcopy) a test may use.
bool OnPath(const std::string& program);
