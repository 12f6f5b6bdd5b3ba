#pragma once

#include <string>

// The FILE "-": standard input for a source, standard output for a read.
inline bool IsStandardStream(const std::string& file) { return file == "-"; }

// True when reading file takes standard input: "-", or a name for it such as
// /dev/stdin.
bool ReadsStandardInput(const std::string& file);

// The bytes of the FILE of a write or a verify: standard input for "-" and its other
// names, a FIFO (a shell's <(...)) read to its end, otherwise a regular file. Throws
// FileOpenError.
std::string ReadSourceBytes(const std::string& file);
