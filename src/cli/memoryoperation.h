#pragma once

#include <optional>
#include <string>

#include "cli/options.h"
#include "image/sourceformat.h"

// The operation of avrdude's -U MEMORY:OP:FILE[:FORMAT]: MEMORY flash or eeprom; OP w
// (write), r (read) or v (verify); FORMAT i (Intel HEX), s (S-record), r (raw binary), e
// (ELF, for w and v only) or a (auto, the default: by the FILE's name, a source also by
// its content). A last field of one character is the format, so a FILE with a colon in
// it takes an explicit one ("flash:w:a:b.hex:a"); a value without any colon is avrdude's
// short form flash:w:FILE. Throws UsageError, naming the value.
MemoryOperation ParseMemoryOperation(const std::string& text);

// The format a read saves its data in: the one given, else the one the FILE's extension
// names (.hex, .eep, .ihx Intel HEX; .srec, .s19, ... S-record; .bin, .raw binary), else
// Intel HEX (also for "-").
SourceFormat SaveFormatOf(const MemoryOperation& operation);

// Why a read cannot save to its FILE: the format given, or the one its extension names,
// is ELF ("-U flash:r:out.elf: a read saves Intel HEX, S-record or raw binary, not ELF").
// None when it can.
std::optional<std::string> SaveFormatProblem(const MemoryOperation& operation);

// How messages name the operation: "-U flash:r:out.hex", or the command word's name
// ("read-flash").
std::string OperationLabel(const MemoryOperation& operation);
