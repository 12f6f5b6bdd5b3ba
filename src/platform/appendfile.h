#pragma once

#include <string>

// Opens a private log for appending: the folders on the way that do not exist are made
// 0700 and a new file 0600, as the XDG base-directory rule asks of state data. Never
// blocks: a FIFO, a device or anything else that is not a regular file is refused at
// once, as is a symbolic link that another user planted (the save rule of
// ResolveSaveTarget). Returns the descriptor (close-on-exec), or -1 with the reason in
// error ("Cannot open the log <path>: it is not a regular file").
int OpenAppendFile(const std::string& path, std::string& error);

// Appends text to the log at path, opened as OpenAppendFile opens it, in one write as
// far as the system allows, and closes it. False with the reason in error ("Cannot write
// the log <path>: No space left on device").
bool AppendToLog(const std::string& path, const std::string& text, std::string& error);
