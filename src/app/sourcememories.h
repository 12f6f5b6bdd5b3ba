#pragma once

#include <string>

#include "image/sourceimage.h"

// The memories a source file opened in the window is for, which decide the Write and
// Verify buttons it enables.
struct SourceMemories {
  bool Flash = false;
  bool Eeprom = false;
};

// Intel HEX by the file's extension in any letter case: ".hex" flash, ".eep" EEPROM, any
// other name neither. A binary or S-record image: flash, the memory such images are made
// for. ELF: flash, and EEPROM too when the file has EEPROM data.
SourceMemories MemoriesOf(const std::string& path, const SourceImage& source);
