#pragma once

#include <string>

// Files opened as descriptors of the C library (read, write, close take them), by their
// UTF-8 paths. None is inherited by a program this one starts. Each returns -1 with
// errno set when the file cannot be opened.

// For reading; never waits in the open itself (a pipe without a writer, a device).
int OpenForReading(const std::string& path);
// For reading a pipe: waits in the open until the pipe has a writer, as any reader does.
int OpenPipeForReading(const std::string& path);
// For reading and writing, made (rw-r--r--) when missing.
int OpenOrCreate(const std::string& path);
