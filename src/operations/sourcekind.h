#pragma once

#include <string>

#include "image/textlines.h"

// What a source file's own evidence says about the memory its data are meant for. A
// write warns only when that evidence points at the other memory; a file without any is
// what the user chose it for.

// A flash file: its first line is the segment record ":020000020000FC", which
// assemblers and the flash reads this program saves write there.
bool MarkedAsFlashFile(const TextLines& lines);

// An EEPROM file: its name ends in ".eep" in any letter case, the toolchain's convention.
bool NamedAsEepromFile(const std::string& path);
