#pragma once

#include <string>

// What a source file's own evidence says about the memory its data are meant for. A
// write warns only when that evidence points at the other memory; a file without any is
// what the user chose it for.

// A flash file is marked by its first line (SourceImage::FlashMarked).

// An EEPROM file: its name ends in ".eep" in any letter case, the toolchain's convention.
bool NamedAsEepromFile(const std::string& path);
