/*
 * Looks the account up with a buffer of its own, so threads do not disturb each other; a failed
 * lookup also gives the number.
 */
#include "platform/username_linux.h"

#include <pwd.h>

#include <vector>

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}
