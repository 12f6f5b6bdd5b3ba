/*
 * Turns signals and outcomes into the process's exit code and its text. The name lookup and the
 * help table both read Codes, so a row there serves both, and the table is printed in the order of
 * the rows. Worse relies on the numeric values of ExitCode being the ranking.
 */
#include "operations/exitcode.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

struct CodeText {
  ExitCode Code;
  const char* Name;
  const char* Meaning;
};

// The size must follow the number of rows: one row too many does not compile, while one too few
// leaves an entry with null texts, which ExitCodeTable would hand to snprintf.
constexpr std::array<CodeText, 19> Codes{{
    {ExitCode::Success, "success", "every device done"},
    {ExitCode::Internal, "internal error", "an unexpected failure of tarvelin-cli itself"},
    {ExitCode::Usage, "usage error", "the command line is wrong"},
    {ExitCode::Declined, "not confirmed",
     "a question was answered No, or no terminal to ask (use --yes)"},
    {ExitCode::SourceFile, "source file error",
     "file missing, malformed for its format, or too big for the device"},
    {ExitCode::SaveFailed, "save error",
     "the data could not be saved (a FILE that cannot be is refused before the read)"},
    {ExitCode::DeviceNotFound, "device not found or lost",
     "no answer, or the device stopped answering"},
    {ExitCode::TimedOut, "time-out", "the device stopped answering during an operation"},
    {ExitCode::Checksum, "checksum error", "data kept arriving with a bad checksum"},
    {ExitCode::Range, "range error", "an access outside the device's address space"},
    {ExitCode::Protocol, "protocol error", "a wrong, unexpected or unsupported reply"},
    {ExitCode::VerifyMismatch, "verify mismatch", "the device's memory differs from the file"},
    {ExitCode::WriteError, "write error", "the device reports a write error"},
    {ExitCode::Configuration, "configuration error",
     "config.cfg, items.cfg, prefix.cfg or a model file"},
    {ExitCode::Port, "port error", "the port does not open, or failed"},
    {ExitCode::WrongModel, "wrong model",
     "none of the models of --expect, or not the ELF file's part; nothing was written"},
    {ExitCode::HungUp, "hung up", "SIGHUP (a closed terminal) stopped the run"},
    {ExitCode::Interrupted, "interrupted", "Ctrl-C cancelled the running exchange"},
    {ExitCode::Terminated, "terminated", "SIGTERM stopped the run"},
}};

}  // namespace

ExitCode SignalExitCode(int signal) {
  // Chosen case by case, not by adding 128, so the result is a code that has a row in Codes.
  // SIGINT, 2, takes the last return and gives 130.
  if (signal == HangUpSignal) return ExitCode::HungUp;
  if (signal == TerminateSignal) return ExitCode::Terminated;
  return ExitCode::Interrupted;
}

// Folding from Success, 0, keeps the highest code: TimedOut, 7, against Checksum, 8, gives
// Checksum.
ExitCode Worse(ExitCode a, ExitCode b) { return ToInt(a) >= ToInt(b) ? a : b; }

std::string ExitCodeName(ExitCode code) {
  for (const CodeText& entry : Codes) {
    if (entry.Code == code) return entry.Name;
  }
  // Reached only by a value without a row, such as an integer cast to ExitCode.
  return "unknown";
}

std::string ExitCodeTable() {
  std::string table;
  for (const CodeText& entry : Codes) {
    char line[160];
    // A line takes 34 characters besides its meaning, so meanings of up to 125 fit; a longer one
    // would be cut and lose its line break. The name column is 25 wide, and the longest name has
    // 24 characters.
    std::snprintf(line, sizeof line, "  %3d  %-25s %s\n", ToInt(entry.Code), entry.Name,
                  entry.Meaning);
    table += line;
  }
  return table;
}
