#pragma once

#include <cstdint>
#include <string>

#include "image/textlines.h"

// The path of a model file: <directory>/<six upper-case hexadecimal digits of the 24-bit
// signature>.cfg, or the file name alone when directory is empty.
std::string ModelFilePath(const std::string& directory, std::uint32_t signature);

// A device model file (keys DEVICE, FLASHEND, EEPROMEND, PAGESIZE by the configuration text
// rules) and its values as written, converted to bytes but not checked against any limit:
// the host and the simulated bus each apply their own. Each value is read when asked for,
// so a caller that reads key by key keeps what it read before a failing key.
class ModelFile {
 public:
  // Reads the file; throws FileOpenError when it cannot be opened.
  explicit ModelFile(const std::string& path);

  // DEVICE, exactly as written; empty when missing.
  std::string DeviceName() const;
  // (FLASHEND + 1) x 2, EEPROMEND + 1 and PAGESIZE x 2, in bytes. Each throws
  // ConversionError when its key is missing or its value is no integer.
  std::int64_t FlashSize() const;
  std::int64_t EepromSize() const;
  std::int64_t PageSize() const;

 private:
  std::int64_t Value(const char* key) const;

  TextLines lines_;
};
