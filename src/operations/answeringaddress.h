#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/signature.h"

// A signature reply counts only when its address byte is the address asked: every later
// command goes to the address the reply carries, so a reply from another node (or one
// whose address byte was corrupted on the line) would program the wrong device.
// The status text for such a reply, "Address 17 answered as 5"; nothing when the reply
// carries the address asked, or when nobody answered.
std::optional<std::string> ForeignAnswerText(std::uint8_t asked, const Signature& answer);
