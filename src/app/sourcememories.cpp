/*
 * Picks the memories a source can go to from its format, and for Intel HEX from the file name
 * alone.
 */
#include "app/sourcememories.h"

#include "app/fileextension.h"

SourceMemories MemoriesOf(const std::string& path, const SourceImage& source) {
  switch (source.Format) {
    case SourceFormat::IntelHex: {
      const std::string extension = LowerCaseExtension(path);
      return {extension == ".hex", extension == ".eep"};
    }
    case SourceFormat::Elf:
      return {true, source.Eeprom.Image != nullptr};
    case SourceFormat::Binary:
    case SourceFormat::SRecord:
      break;
  }
  return {true, false};
}
