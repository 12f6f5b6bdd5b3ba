/*
 * Builds a model file's path from a device signature and answers questions about the file by
 * looking keys up in the lines loaded at construction, so the file is read once and later calls
 * work from memory.
 */
#include "image/modelfile.h"

#include <cstdio>

#include "image/namevalue.h"
#include "image/strtoint.h"
#include "image/textfile.h"

std::string ModelFilePath(const std::string& directory, std::uint32_t signature) {
  char name[16];
  // The mask keeps the text at six digits, so ten characters and the terminator fit in name:
  // 0x1E950F gives 1E950F.cfg.
  std::snprintf(name, sizeof name, "%06X.cfg", static_cast<unsigned>(signature & 0xFFFFFFu));
  if (directory.empty()) return name;
  return directory + "/" + name;
}

ModelFile::ModelFile(const std::string& path) : lines_(ReadTextFile(path)) {}

std::string ModelFile::DeviceName() const { return LookupValue(lines_, "DEVICE"); }

// In 64 bits, so that no value a 32-bit integer holds overflows on the way to bytes.
std::int64_t ModelFile::FlashSize() const { return (Value("FLASHEND") + 1) * 2; }
std::int64_t ModelFile::EepromSize() const { return Value("EEPROMEND") + 1; }
// A PAGESIZE of 64 gives 128 bytes.
std::int64_t ModelFile::PageSize() const { return Value("PAGESIZE") * 2; }

// A missing key arrives here as an empty string, which is no integer, so it fails the same way as
// a malformed value.
std::int64_t ModelFile::Value(const char* key) const { return StrToInt(LookupValue(lines_, key)); }
