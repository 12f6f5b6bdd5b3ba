/*
 * Parses a -U value into a memory operation, and settles the save format and the wording of
 * messages for one. The parser cuts the value at its first two colons, takes a format letter off
 * the end and only then stores the file name. A read is checked against SaveFormatProblem before
 * it is returned, so an unsuitable format is refused during parsing. The parser always fills Text,
 * so an empty Text means the operation was made another way and is named by its command.
 */
#include "cli/memoryoperation.h"

#include <array>
#include <cctype>

namespace {

struct OperationEntry {
  const char* Memory;
  char Op;
  Command Cmd;
};

// Each memory and letter the parser accepts needs a row here: the lookup reports no miss and would
// leave Cmd as it was.
constexpr std::array<OperationEntry, 6> Operations{{
    {"flash", 'w', Command::WriteFlash},
    {"flash", 'r', Command::ReadFlash},
    {"flash", 'v', Command::VerifyFlash},
    {"eeprom", 'w', Command::WriteEeprom},
    {"eeprom", 'r', Command::ReadEeprom},
    {"eeprom", 'v', Command::VerifyEeprom},
}};

constexpr char AutoFormat = 'a';

UsageError Refused(const std::string& text, const std::string& why) {
  return UsageError("-U " + text + ": " + why);
}

}  // namespace

MemoryOperation ParseMemoryOperation(const std::string& text) {
  MemoryOperation operation;
  operation.Text = text;
  if (text.empty()) throw UsageError("-U needs MEMORY:OP:FILE[:FORMAT]");
  const std::size_t first = text.find(':');
  if (first == std::string::npos) {
    // avrdude's short form: a file name alone is written to the flash.
    operation.Cmd = Command::WriteFlash;
    operation.File = text;
    return operation;
  }
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string::npos) throw Refused(text, "MEMORY:OP:FILE[:FORMAT] is expected");
  const std::string memory = text.substr(0, first);
  // In "flash:w:a.hex" the colons are at 5 and 7, so the length is 7 - 5 - 1 = 1 and the operation
  // is "w". Later colons stay in the file part.
  const std::string op = text.substr(first + 1, second - first - 1);
  std::string file = text.substr(second + 1);
  if (memory != "flash" && memory != "eeprom")
    throw Refused(text, "the memory is flash or eeprom, not " + memory);
  if (op.size() != 1 || (op[0] != 'w' && op[0] != 'r' && op[0] != 'v'))
    throw Refused(text, "the operation is w (write), r (read) or v (verify), not " + op);
  for (const OperationEntry& entry : Operations) {
    if (memory == entry.Memory && op[0] == entry.Op) operation.Cmd = entry.Cmd;
  }
  // "out.hex:i" splits into "out.hex" and 'i', while in "a:b.hex" the last but one character is
  // 'e', so the whole text stays the name. A file part of just ":i" becomes empty and is refused
  // below.
  if (file.size() >= 2 && file[file.size() - 2] == ':' &&
      std::isalnum(static_cast<unsigned char>(file.back()))) {
    const char letter = file.back();
    file.resize(file.size() - 2);
    // For 'a' the Format stays empty, which SaveFormatOf and SaveFormatProblem take as "go by the
    // file name".
    if (letter != AutoFormat) {
      operation.Format = FormatOfLetter(letter);
      if (!operation.Format)
        throw Refused(text, std::string("the format is i (Intel HEX), s (S-record), r (raw "
                                        "binary), e (ELF) or a (auto), not ") +
                                letter);
    }
  }
  if (file.empty()) throw Refused(text, "the FILE is missing");
  operation.File = file;
  if (IsRead(operation.Cmd)) {
    // This must follow the assignments above, since the check reads File and Format.
    if (const std::optional<std::string> problem = SaveFormatProblem(operation))
      throw UsageError(*problem);
  }
  return operation;
}

SourceFormat SaveFormatOf(const MemoryOperation& operation) {
  if (operation.Format) return *operation.Format;
  const std::optional<SourceFormat> named = FormatOfFileName(operation.File);
  // A name whose format cannot be saved also ends as Intel HEX here; refusing it is left to
  // SaveFormatProblem.
  return named && IsSavedFormat(*named) ? *named : SourceFormat::IntelHex;
}

std::optional<std::string> SaveFormatProblem(const MemoryOperation& operation) {
  // A given format outranks the extension, so "flash:r:out.elf:i" is accepted. With neither known
  // there is no problem, because SaveFormatOf falls back to Intel HEX.
  const std::optional<SourceFormat> format =
      operation.Format ? operation.Format : FormatOfFileName(operation.File);
  if (!format || IsSavedFormat(*format)) return std::nullopt;
  const std::string label = operation.Text.empty()
                                ? CommandName(operation.Cmd) + " " + operation.File
                                : "-U " + operation.Text;
  return label + ": a read saves Intel HEX, S-record or raw binary, not ELF";
}

std::string OperationLabel(const MemoryOperation& operation) {
  return operation.Text.empty() ? CommandName(operation.Cmd) : "-U " + operation.Text;
}
