#pragma once

#include <string>

// The file a save to path replaces, found with the rule the kernel's protected_symlinks
// applies to sticky folders, applied by us in every folder whatever the sysctl says: a
// symbolic link on the way is followed only when it belongs to the saving user or to
// the owner of the folder that holds it. Anyone else's link could point a save by root
// (or by a colleague) at a file the link's maker may not write himself.
struct SaveTarget {
  std::string Path;     // the file to replace or create, no link left in it; empty when refused
  std::string Refusal;  // why not, as a clause: "it is a symbolic link that user ... made ..."
  int Error = 0;        // the errno that goes with the refusal
};

// Follows the links of path, each checked as above, up to the kernel's 40. A link that
// leads nowhere names the file to create. Never fails for a path without links.
SaveTarget ResolveSaveTarget(const std::string& path);
