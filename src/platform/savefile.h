#pragma once

#include <string>

// The safe replacement of a whole file: what a save of a text file does below its text.

// Why a save is refused: the errno and the reason as a clause for "Cannot save to
// <path>: <reason>" ("it is read-only", "Permission denied"); Error 0 when it may go ahead.
struct SaveRefusal {
  int Error = 0;
  std::string Reason;
  explicit operator bool() const { return Error != 0; }
};

// What would refuse a save to path, decided before anything is written. Linux: a
// symbolic link is followed only as ResolveSaveTarget allows; an existing file must be a
// regular file that we may write, writable by its mode (so for root too), and ours unless
// we are root (its owner must be kept); the folder must take new files. Windows: an
// existing file must be neither a folder nor read-only, and the folder must exist.
SaveRefusal SaveRefusalFor(const std::string& path);

// Puts bytes in place of the file at path, never half-written: they go to a temporary
// file beside it (what a killed save left there is removed first), which is flushed to
// the disk and renamed over the target only when complete. The replaced file's owner,
// group and permissions (Windows: attributes and security) stay; a new file gets 0666
// less the umask. Refused as SaveRefusalFor says; on any failure the temporary file is
// gone and the target unchanged.
SaveRefusal SaveWholeFile(const std::string& path, const std::string& bytes);
