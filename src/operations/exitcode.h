#pragma once

#include <string>

// The exit codes of tarvelin-cli. They are numbered by severity: with several devices
// the process exits with the highest code of them all, so a script sees the worst
// outcome. Usage, configuration and port errors also stop before (or instead of) the
// remaining devices.
enum class ExitCode : int {
  Success = 0,
  Internal = 1,         // an unexpected failure of the program itself
  Usage = 2,            // the command line is wrong
  Declined = 3,         // a question was answered No (or could not be asked: --yes)
  SourceFile = 4,       // source file missing, malformed for its format, or too big
  SaveFailed = 5,       // the data were read but could not be saved
  DeviceNotFound = 6,   // no answer at the address, or the device was lost
  TimedOut = 7,         // "Time overflow"
  Checksum = 8,         // a page or the EEPROM kept arriving with a bad checksum
  Range = 9,            // an access outside the device's address space
  Protocol = 10,        // wrong address, unexpected or unsupported reply
  VerifyMismatch = 11,  // the device's memory differs from the file
  WriteError = 12,      // the device reports a write error
  Configuration = 13,   // config.cfg, items.cfg, prefix.cfg or a model file
  Port = 14,            // the port does not open or failed
  WrongModel = 15,      // none of the models of --expect, or not the ELF file's part
  HungUp = 129,         // SIGHUP (a closed terminal or ssh session): the run was stopped
  Interrupted = 130,    // Ctrl-C (SIGINT): the running exchange was cancelled
  Terminated = 143      // SIGTERM: the run was stopped
};

// The signals that stop a run, by their POSIX numbers (the shell's exit codes are 128 plus
// these; Windows has no SIGHUP, and its console close comes as an interrupt).
constexpr int HangUpSignal = 1;
constexpr int InterruptSignal = 2;
constexpr int TerminateSignal = 15;

// The code of a run a signal stopped: 128 + the signal's number, as the shell has it
// (an unknown one counts as an interrupt).
ExitCode SignalExitCode(int signal);

// The worse of two codes (the higher one).
ExitCode Worse(ExitCode a, ExitCode b);

// A short description, e.g. "time-out"; used in summaries, --json and --help.
std::string ExitCodeName(ExitCode code);

// The table of every code with its meaning, one per line, for --help.
std::string ExitCodeTable();

inline int ToInt(ExitCode code) { return static_cast<int>(code); }
