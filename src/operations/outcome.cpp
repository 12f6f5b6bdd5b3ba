/*
 * Maps an outcome to its log word, its display text and its exit code through one constant table.
 * The three public functions share the lookup in Find and differ in the column they return and in
 * their fallback for an outcome without a row.
 */
#include "operations/outcome.h"

#include <array>

namespace {

// The strings are literals, so the pointers stay valid for the whole run.
struct OutcomeWords {
  Outcome Which;
  const char* Name;
  const char* Text;
  ExitCode Code;
};

// A new Outcome needs a row here and a larger array size; without the row the code still compiles,
// but the outcome reads as "unknown" and exits with ExitCode::Internal. Rows are found by Which,
// so their order is free. Several outcomes may share a code: the three source errors all give
// ExitCode::SourceFile, so the word tells more than the code.
constexpr std::array<OutcomeWords, 22> Table{{
    {Outcome::Complete, "complete", "Complete", ExitCode::Success},
    {Outcome::Declined, "declined", "Declined", ExitCode::Declined},
    {Outcome::SourceFileError, "source-file-error", "Source file error", ExitCode::SourceFile},
    {Outcome::SourceFormatError, "source-format-error", "Source file format error",
     ExitCode::SourceFile},
    {Outcome::SourceTooBig, "source-too-big", "Source too big", ExitCode::SourceFile},
    {Outcome::Refused, "refused", "Refused", ExitCode::Configuration},
    {Outcome::NotIdentified, "not-identified", "Not identified", ExitCode::Configuration},
    {Outcome::WrongModel, "wrong-model", "Wrong model", ExitCode::WrongModel},
    {Outcome::DeviceNotFound, "device-not-found", "Device not found", ExitCode::DeviceNotFound},
    {Outcome::PortError, "port-error", "Port error", ExitCode::Port},
    {Outcome::ProtocolError, "protocol-error", "Protocol error", ExitCode::Protocol},
    {Outcome::Unsupported, "unsupported", "Unsupported", ExitCode::Protocol},
    {Outcome::OutOfRange, "out-of-range", "Out of range", ExitCode::Range},
    {Outcome::WriteError, "write-error", "Write error", ExitCode::WriteError},
    {Outcome::ChecksumError, "checksum-error", "Checksum error", ExitCode::Checksum},
    {Outcome::DataDiffer, "data-differ", "Data differ", ExitCode::VerifyMismatch},
    {Outcome::TimedOut, "time-overflow", "Time overflow", ExitCode::TimedOut},
    {Outcome::Cancelled, "cancelled", "Cancelled", ExitCode::Interrupted},
    {Outcome::Terminated, "terminated", "Terminated", ExitCode::Terminated},
    {Outcome::HungUp, "hung-up", "Hung up", ExitCode::HungUp},
    {Outcome::SaveFailed, "save-failed", "Save failed", ExitCode::SaveFailed},
    {Outcome::Skipped, "skipped", "Skipped", ExitCode::Success},
}};

// The pointer leads into the static table and needs no release; callers must check it for null.
const OutcomeWords* Find(Outcome outcome) {
  for (const OutcomeWords& words : Table) {
    if (words.Which == outcome) return &words;
  }
  return nullptr;
}

}  // namespace

// The word can differ from the enumerator: TimedOut gives "time-overflow".
std::string OutcomeName(Outcome outcome) {
  const OutcomeWords* words = Find(outcome);
  return words != nullptr ? words->Name : "unknown";
}

std::string OutcomeText(Outcome outcome) {
  const OutcomeWords* words = Find(outcome);
  return words != nullptr ? words->Text : "Unknown";
}

// Falls back to Internal, so an outcome without a row is not taken for success.
ExitCode ExitCodeFor(Outcome outcome) {
  const OutcomeWords* words = Find(outcome);
  return words != nullptr ? words->Code : ExitCode::Internal;
}
