#pragma once

#include <sys/types.h>

#include <string>

// The account name of a user id, for messages; the number when no account has it.
std::string UserName(uid_t uid);
