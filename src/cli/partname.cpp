/*
 * Recognises an avrdude part name by matching the whole text, ignoring case, and returns the model
 * it stands for.
 */
#include "cli/partname.h"

#include <cctype>
#include <filesystem>
#include <regex>
#include <system_error>

std::optional<std::string> ModelOfPartName(const std::string& text) {
  static const std::regex part("(?:m|atmega)([0-9]+[a-z]*)", std::regex::icase);
  std::smatch match;
  if (!std::regex_match(text, match, part)) return std::nullopt;
  std::error_code code;
  // This overload returns false on an error instead of throwing, so a failed lookup counts as no
  // file.
  if (std::filesystem::exists(text, code)) return std::nullopt;
  std::string number = match[1].str();
  for (char& c : number) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "ATmega" + number;
}
