#pragma once

#include <string>

// Windows' wide (UTF-16) strings for the program's UTF-8 ones, so that paths and port
// names with any characters reach the wide API calls unchanged.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
