/*
 * Turns Windows error codes into what the portable code reports: a UTF-8 text for people and an
 * errno value for callers that compare numbers. The two functions are independent and keep no
 * state.
 */
#include "platform/systemmessage_win.h"

#include <windows.h>

#include <cerrno>

#include "platform/widestring_win.h"

std::string SystemMessage(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address in the pointer, hence the cast. Inserts
  // are ignored because no arguments are passed for placeholders such as %1.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  // The buffer comes from LocalAlloc, so LocalFree must release it, once the text has been copied.
  if (text != nullptr) ::LocalFree(text);
  // System messages end in a line break, which would split the caller's sentence.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) return "Windows error " + std::to_string(code) + ".";
  return Narrow(message);
}

// Several codes share one errno, so the mapping cannot be reversed; a code not listed becomes EIO,
// never 0, which would read as success.
int ErrnoFor(unsigned long code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}
