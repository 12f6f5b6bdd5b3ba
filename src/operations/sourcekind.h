#pragma once

#include <string>

#include "image/sourceimage.h"

// What a source file's own evidence says about the memory its data are meant for. A
// write warns only when that evidence points at the other memory; a file without any is
// what the user chose it for.

// A flash file is marked by its first line (SourceImage::FlashMarked).

// An EEPROM file: its name ends in ".eep" in any letter case, the toolchain's convention.
bool NamedAsEepromFile(const std::string& path);

// True when the source's own evidence points at the other memory than the write's: for a
// flash write a name ending in ".eep", for an EEPROM write the flash mark.
bool PointsAtOtherMemory(bool flash, const std::string& name, const SourceImage& source);

// The question a write asks first when it does ("Possibly the source file contains data
// ..."); its default answer is No.
std::string OtherMemoryWarning(bool flash);
