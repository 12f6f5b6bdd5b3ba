#pragma once

#include <string>

#include "image/sourceformat.h"
#include "image/textlines.h"

// The source file of a write or verify as the operations take it: Intel HEX lines. A HEX
// file's lines are handed over as they are (the operations check them and decide the
// kind question by the first line); an image of another format becomes HEX lines, and
// a flash image begins with the segment record that marks flash files, since the
// command has said which memory it is for. Throws SourceFormatError.
TextLines SourceLines(const std::string& bytes, SourceFormat format, MemoryKind kind);
