#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "image/textlines.h"

// Reading and saving whole text files: the configuration files, the model files, the
// simulated bus file, the source files and the data of a read.

// A file that cannot be opened; what() is "Cannot open file <path>", followed by
// " (<reason>)" when a reason is given.
class FileOpenError : public std::runtime_error {
 public:
  explicit FileOpenError(const std::string& path, const std::string& reason = {})
      : std::runtime_error("Cannot open file " + path +
                           (reason.empty() ? "" : " (" + reason + ")")) {}
};

// The largest text file read: more than any image the HEX reader accepts can fill
// (16 MB of data is some 45 MB of Intel HEX text).
constexpr std::size_t MaxTextFileSize = 64u * 1024u * 1024u;

// Reads a whole file and splits it into lines (SplitLines); a UTF-8 byte-order mark at
// the start (as Windows editors write) is skipped. Throws FileOpenError when the file
// cannot be opened or read, is not a regular file, or is larger than MaxTextFileSize.
TextLines ReadTextFile(const std::string& path, NulCharacter nul = NulCharacter::EndsText);

// Why a save would be refused: the errno and the reason as a clause for "Cannot save to
// <path>: <reason>" ("it is not a regular file", "Permission denied"). True when set.
struct SaveProblem {
  int Error = 0;
  std::string Reason;
  explicit operator bool() const { return Error != 0; }
};

// Writes the lines, each followed by CR LF, to a temporary file beside path and renames
// it over path only when complete and flushed to disk, so a failed save never destroys
// the file that was there. False on any failure (nothing at path changed, the temporary
// file removed), with the reason in *problem when given and the errno in errno.
// A replaced file keeps its owner, group and permissions; a new one gets 0666 less the
// umask. A symbolic link at path (or on the way to it) is followed only when it belongs
// to us or to the owner of its folder (ResolveSaveTarget): the file it names is replaced,
// or made when it leads nowhere, and the link stays. Refused before anything is written:
// another user's link; an existing file that is not a regular file, is read-only for us
// or for everybody by its mode (so also for root), or belongs to another user when we
// are not root (its owner could not be kept); a folder that takes no new file.
bool WriteTextFile(const std::string& path, const TextLines& lines, SaveProblem* problem = nullptr);

// The same save for a file of any bytes (a binary image): the bytes exactly as given.
bool WriteFileBytes(const std::string& path, const std::string& bytes,
                    SaveProblem* problem = nullptr);

// What would refuse a save to path, checked by the rules of WriteTextFile before anything
// is written; none when it may go ahead. Lets a read refuse its FILE before it spends its
// time on the device.
SaveProblem SaveTargetProblem(const std::string& path);
