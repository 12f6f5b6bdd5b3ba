// Windows: a save replaces the file of the name given. Symbolic links there need a
// privilege that a user who could plant one against another user does not have by
// default, so no link is followed or judged.
#include "platform/trustedlink.h"

SaveTarget ResolveSaveTarget(const std::string& path) {
  return SaveTarget{path.empty() ? "." : path, {}, 0};
}
