#pragma once

#include <string>

// The temporary files a save writes beside its target before it renames them into place.

// Makes a new file "<directory>/<prefix>XXXXXX.tmp" with a random name, never an existing
// file and never through a link (O_EXCL, O_NOFOLLOW), mode 0666 less the umask, and
// holds an exclusive flock on it for as long as the descriptor is open, so that
// RemoveStaleTempFiles knows it is in use. Sets name; returns the descriptor
// (close-on-exec) or -1 with errno.
int CreateTempFile(const std::string& directory, const std::string& prefix, std::string& name);

// Removes what a save killed before its rename left behind in directory: our own regular
// files named "<prefix>XXXXXX.tmp" whose flock nobody holds. A save in progress, in this
// program or another, keeps its file.
void RemoveStaleTempFiles(const std::string& directory, const std::string& prefix);
