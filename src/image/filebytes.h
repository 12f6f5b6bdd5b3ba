#pragma once

#include <string>

#include "image/textfile.h"
#include "image/textlines.h"

// Whole files as bytes, for the text files and for the source files of every format.

// The bytes of a regular file. Non-blocking, so that a FIFO or a device typed as a file
// name cannot hang the program in open(). Throws FileOpenError when the file cannot be
// opened or read, is not a regular file, or is larger than MaxTextFileSize.
std::string ReadFileBytes(const std::string& path);

// Every byte a stream gives until its end (standard input, a pipe): blocks while the
// writer is slow. name is the file name for messages. Throws FileOpenError on a read
// error or beyond MaxTextFileSize.
std::string ReadStreamBytes(int fd, const std::string& name);

// The lines of a text file's bytes by the rules of ReadTextFile: a UTF-8 byte-order mark
// at the start (Windows editors write one) is skipped, then SplitLines with nul.
TextLines TextFileLines(std::string bytes, NulCharacter nul);

// The bytes of a saved text file: each line followed by CR LF.
std::string TextFileBytes(const TextLines& lines);
