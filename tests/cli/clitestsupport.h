#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "intelhexwriter.h"
#include "testfiles.h"
#include "testpattern.h"

// Runs tarvelin-cli as a user would and looks at what it left behind.

struct CliResult {
  int ExitCode = -1;  // -1: it did not end by itself within the limit and was killed
  std::string Out;
  std::string Err;
  std::string NotRun;  // why the program could not be started at all (RunCliAs only)
};

// Runs the executable in the working directory with the arguments; standard input is
// /dev/null (no terminal), standard output and error are captured.
// The XDG_STATE_HOME every run of the executable gets, so that no test writes the user's
// own operation log: a folder of the test process, removed when it ends.
const std::string& TestStateHome();

CliResult RunCli(const std::string& workDir, const std::vector<std::string>& arguments);

// The watchdog and the progress line interval of a run of the test build's
// tarvelin-cli-timed: the same program with timings other than the protocol's.
struct CliTestTimings {
  int WatchDogMs = 8000;
  int ProgressLineMs = 2000;
};

// RunCli with these timings.
CliResult RunCliTimed(const std::string& workDir, const CliTestTimings& timings,
                      const std::vector<std::string>& arguments);

// The same with input on standard input (a pipe, closed after the input).
CliResult RunCliWithInput(const std::string& workDir, const std::vector<std::string>& arguments,
                          const std::string& input);

// The same, sending SIGINT (Ctrl-C), or another signal, once standard error shows the text.
CliResult RunCliInterrupted(const std::string& workDir, const std::vector<std::string>& arguments,
                            const std::string& interruptWhen, int signalNumber = SIGINT);

// The same, sending SIGINT the moment a save's temporary file appears in the working
// directory: the signal comes while the file is being saved.
CliResult RunCliInterruptedInSave(const std::string& workDir,
                                  const std::vector<std::string>& arguments);

// The same with standard output and error where redirect puts them: it runs in the
// child before the program starts, standard input already /dev/null, and returns false
// when it could not. Returns the exit code, -1 for a signal or a hang.
int RunCliRedirected(const std::string& workDir, const std::vector<std::string>& arguments,
                     const std::function<bool()>& redirect);

// The same as another user without supplementary groups (the caller must be root). The
// program runs as a copy, with its model files, from a folder the other user may enter.
CliResult RunCliAs(unsigned uid, unsigned gid, const std::string& workDir,
                   const std::vector<std::string>& arguments);

// The same on a pseudo-terminal: standard input, output and error are the terminal;
// input is typed after the program has asked (when it contains a question mark) or at
// once. Out holds everything the terminal showed.
CliResult RunCliOnTerminal(const std::string& workDir, const std::vector<std::string>& arguments,
                           const std::string& input);

bool FileExists(const std::string& path);

// The bytes of Intel HEX text (types 00, 01, 02, 04), as a map from address to byte.
std::map<std::uint32_t, std::uint8_t> ParseHex(const std::string& text);

// Every byte of an Intel HEX image of memorySize bytes: the file's bytes, 0xFF elsewhere.
std::vector<std::uint8_t> Image(const std::map<std::uint32_t, std::uint8_t>& bytes,
                                std::size_t memorySize);

// The number of times needle occurs in text.
int Count(const std::string& text, const std::string& needle);
