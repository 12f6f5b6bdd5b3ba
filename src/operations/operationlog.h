#pragma once

#include <string>

#include "image/textlines.h"
#include "operations/outcome.h"

// One line of the operation log: what was done to which node with which file, and how
// it ended. A production line reads it to tell which firmware went into which node.
struct LogEntry {
  std::string Time;       // UTC, ISO 8601 ("2026-12-22T09:50:01Z"); Append fills it if empty
  std::string Device;     // the device-list name
  int Address = -1;       // the bus address
  std::string Model;      // "ATmega328P"; empty when the device was not identified
  std::string Operation;  // "write-flash", "verify-eeprom", ...
  std::string File;       // the file written or saved; empty for read data not saved
  std::string Sha256;     // of the file's bytes (or of the read data as they would be saved)
  std::string Result;     // OutcomeName of the outcome
  double Seconds = 0;
};

// The append-only log of operations, one JSON object per line. The window and
// tarvelin-cli append the same lines, to the same default file. Each line goes out in
// one write to a file opened for appending, so two programs logging at once never mix
// their lines.
class OperationLog {
 public:
  // A log written to path; an empty path logs nothing.
  explicit OperationLog(std::string path = DefaultPath());

  // $XDG_STATE_HOME/tarvelin/log.jsonl, with ~/.local/state when XDG_STATE_HOME is unset,
  // empty or relative; empty when neither it nor HOME is known.
  static std::string DefaultPath();

  // Appends the entry as one line, making the log's folder first. False when it could not
  // be written; LastError then says why.
  bool Append(const LogEntry& entry);

  const std::string& Path() const { return path_; }
  const std::string& LastError() const { return lastError_; }

  // The entry as its JSON line, without the line end.
  static std::string JsonLine(const LogEntry& entry);

 private:
  std::string path_;
  std::string lastError_;
};

// The outcome as the log names it: "complete", "declined", "time-overflow", ...
std::string OutcomeName(Outcome outcome);

// Lower-case hexadecimal SHA-256 of bytes.
std::string Sha256Of(const std::string& bytes);
// Of lines as a saved file holds them, each followed by CR LF.
std::string Sha256OfLines(const TextLines& lines);
// Of a file's bytes; empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);
