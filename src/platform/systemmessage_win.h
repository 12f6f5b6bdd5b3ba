#pragma once

#include <string>

// The system's own text for a Windows error code (GetLastError, WSAGetLastError), as
// FormatMessage gives it in the user's language, without the line break at its end:
// "Access is denied." Falls back to "Windows error 1234." for a code without a text.
std::string SystemMessage(unsigned long code);

// The errno value nearest to a Windows error code, for callers that speak errno (EACCES,
// ENOENT, ENOSPC, ...); EIO when none is near.
int ErrnoFor(unsigned long code);
