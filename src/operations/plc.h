#pragma once

#include <cstdint>
#include <string>

#include "link/signature.h"

// The identified device: what its signature query returned and what its model file
// says. Sizes are in bytes.
struct PLC {
  Signature Sig;
  std::string DeviceName;
  std::int32_t FlashSize = 0;
  std::int32_t EepromSize = 0;
  std::int32_t PageSize = 0;
};
