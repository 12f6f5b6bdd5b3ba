#pragma once

#include <string>

// The system's own text for a Windows error code (GetLastError, WSAGetLastError), as
// FormatMessage gives it in the user's language, without the line break at its end:
// "Access is denied." Falls back to "Windows error 1234." for a code without a text.
std::string SystemMessage(unsigned long code);
