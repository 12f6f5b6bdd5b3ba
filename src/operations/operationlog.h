#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "image/textlines.h"
#include "operations/outcome.h"

// One line of the operation log: what was done to which node with which file, and how
// it ended. A production line reads it to tell which firmware went into which node.
// The fields and their meaning are documented in docs/operation-log.md; new fields are
// only ever added, so that a reader of older lines keeps working.
struct LogEntry {
  std::string Time;             // UTC, ISO 8601 ("2026-12-22T09:50:01Z"); Append fills it if empty
  std::int64_t TimeMs = 0;      // the same moment in milliseconds since 1970 (UTC); Append fills it
  std::string Device;           // the device-list name; empty when items.cfg names none
  int Address = -1;             // the bus address
  std::string Model;            // "ATmega328P"; empty when the device was not identified
  std::string Signature;        // "1E950F"; empty when the node did not answer
  std::string Operation;        // "write-flash", "verify-eeprom", "identify", ...
  std::string File;             // the file written or saved; empty for read data not saved
  std::string Sha256;           // of the file's bytes (or of the read data as they would be saved)
  std::string Result;           // OutcomeName of the outcome
  std::optional<int> ExitCode;  // tarvelin-cli's exit code for it; none for a skipped node
  std::string Error;            // the message that explains a failure; empty when it completed
  int ChecksumRereads = 0;      // pages asked for again after a bad checksum
  int RepeatedRequests = 0;     // requests of the device for what it had been sent before
  std::string PartialImage;     // "partial image: pages 0-266 of 1024 sent"; empty if none
  bool EepromMerged = false;    // the EEPROM was read first and the file merged onto it
  double Seconds = 0;           // the device's time, without questions, boxes and dialogs
};

// What every line of one program run shares; Append fills it in.
struct LogContext {
  std::string Program;  // "tarvelin-cli 2.2.0", "tarvelin 2.2.0"
  std::string Port;     // the port name the run used
  std::string Run;      // the same on every line of one run, unlike any other run's
};

// The append-only log of operations, one JSON object per line. The window and
// tarvelin-cli append the same lines, to the same default file. Each line goes out in
// one write to a file opened for appending, so two programs logging at once never mix
// their lines.
class OperationLog {
 public:
  // The schema version every line carries as "version".
  static constexpr int SchemaVersion = 2;

  // A log written to path; an empty path logs nothing.
  explicit OperationLog(std::string path = DefaultPath());

  // $XDG_STATE_HOME/tarvelin/log.jsonl, with ~/.local/state when XDG_STATE_HOME is unset,
  // empty or relative; empty when neither it nor HOME is known.
  static std::string DefaultPath();
  // A new run id: unlike any other run's, also on another machine or bus at the same time.
  static std::string NewRunId();

  void SetContext(LogContext context) { context_ = std::move(context); }
  const LogContext& Context() const { return context_; }

  // Appends the entry as one line, making the log's folder first. False when it could not
  // be written; LastError then says why.
  bool Append(const LogEntry& entry);
  // Appends the entry; the first failure of the run goes to the failure reporter (the
  // work is done either way), and each line to the listener once written.
  void Record(const LogEntry& entry);
  void SetFailureReporter(std::function<void(const std::string&)> reporter) {
    failureReporter_ = std::move(reporter);
  }
  void SetRecordedListener(std::function<void()> listener) { recorded_ = std::move(listener); }

  const std::string& Path() const { return path_; }
  const std::string& LastError() const { return lastError_; }

  // The entry as its JSON line, without the line end, with the run's context.
  std::string JsonLine(const LogEntry& entry) const;

 private:
  std::string path_;
  std::string lastError_;
  LogContext context_;
  std::function<void(const std::string&)> failureReporter_;
  std::function<void()> recorded_;
  bool failureReported_ = false;
};

// Lower-case hexadecimal SHA-256 of bytes.
std::string Sha256Of(const std::string& bytes);
// Of lines as a saved file holds them, each followed by CR LF.
std::string Sha256OfLines(const TextLines& lines);
// Of a file's bytes; empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);
