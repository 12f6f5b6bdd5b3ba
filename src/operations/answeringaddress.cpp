/*
 * Compares the address a signature carries with the one asked; signature 0 means silence.
 */
#include "operations/answeringaddress.h"

std::optional<std::string> ForeignAnswerText(std::uint8_t asked, const Signature& answer) {
  if (answer == 0 || answer.Address() == asked) return std::nullopt;
  return "Address " + std::to_string(asked) + " answered as " + std::to_string(answer.Address());
}
