#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Runs tarvelin-cli as a user would and looks at what it left behind.

// A fresh directory under the system's temp directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct CliResult {
  int ExitCode = -1;  // -1: it did not end by itself within the limit and was killed
  std::string Out;
  std::string Err;
};

// Runs the executable in the working directory with the arguments; standard input is
// /dev/null (no terminal), standard output and error are captured.
CliResult RunCli(const std::string& workDir, const std::vector<std::string>& arguments);

// The same, sending SIGINT (Ctrl-C) once standard error shows the text.
CliResult RunCliInterrupted(const std::string& workDir, const std::vector<std::string>& arguments,
                            const std::string& interruptWhen);

// The same as another user without supplementary groups (the caller must be root).
CliResult RunCliAs(unsigned uid, unsigned gid, const std::string& workDir,
                   const std::vector<std::string>& arguments);

// The same on a pseudo-terminal: standard input, output and error are the terminal;
// input is typed after the program has asked (when it contains a question mark) or at
// once. Out holds everything the terminal showed.
CliResult RunCliOnTerminal(const std::string& workDir, const std::vector<std::string>& arguments,
                           const std::string& input);

void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Intel HEX text of bytes from address 0 in 16-byte records, CR LF line ends, written
// here (not with the program's own writer) so that a fault there cannot cancel out.
// A flash file starts with the segment record ":020000020000FC".
std::string HexText(const std::vector<std::uint8_t>& bytes, bool flashFile);

// The bytes of Intel HEX text (types 00, 01, 02, 04), as a map from address to byte.
std::map<std::uint32_t, std::uint8_t> ParseHex(const std::string& text);

// n bytes of a recognisable pattern that depends on seed.
std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed);

// Every byte of an Intel HEX image of memorySize bytes: the file's bytes, 0xFF elsewhere.
std::vector<std::uint8_t> Image(const std::map<std::uint32_t, std::uint8_t>& bytes,
                                std::size_t memorySize);

// The number of times needle occurs in text.
int Count(const std::string& text, const std::string& needle);
