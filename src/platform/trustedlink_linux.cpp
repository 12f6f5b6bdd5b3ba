#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "platform/trustedlink.h"
#include "platform/username_linux.h"

namespace {

constexpr int MaxLinks = 40;  // as the kernel's path walk

// Empty parts are dropped: "/a//b/" gives "a" and "b". The leading slash is lost too, so the
// caller must look for it itself.
std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder above a resolved path (one without links, so the parent is lexical).
std::string Parent(const std::string& resolved) {
  // A relative path can climb above its start: "" gives "..", and ".." gives "../..".
  if (resolved.empty() || resolved == ".." || resolved.ends_with("/..")) {
    return Join(resolved, "..");
  }
  if (resolved == "/") return resolved;
  const std::size_t slash = resolved.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : resolved.substr(0, slash);
}

std::string LinkText(const std::string& link) {
  std::vector<char> text(4096);
  const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
  // readlink cuts a long target without saying so; a full buffer therefore counts as a failure.
  if (length < 0 || static_cast<std::size_t>(length) >= text.size()) return {};
  return std::string(text.data(), static_cast<std::size_t>(length));
}

SaveTarget Refused(int error, std::string why) { return SaveTarget{{}, std::move(why), error}; }

}  // namespace

SaveTarget ResolveSaveTarget(const std::string& path) {
  std::deque<std::string> todo = Components(path);
  std::string resolved = path.starts_with('/') ? "/" : "";
  int links = 0;
  while (!todo.empty()) {
    const std::string name = todo.front();
    todo.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      resolved = Parent(resolved);
      continue;
    }
    const std::string candidate = Join(resolved, name);
    struct stat link {};
    if (::lstat(candidate.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      // What does not exist or is no link is left to the save to judge.
      resolved = candidate;
      continue;
    }
    const std::string folder = resolved.empty() ? "." : resolved;
    struct stat holder {};
    if (::stat(folder.c_str(), &holder) != 0) return Refused(errno, "its folder cannot be read");
    // When user 1000 saves in a folder of user 0, links of 1000 and 0 are followed and one of 1001
    // is refused.
    if (link.st_uid != ::geteuid() && link.st_uid != holder.st_uid) {
      return Refused(EPERM, "it leads through " + candidate + ", a symbolic link that user " +
                                UserName(link.st_uid) + " made in a folder of user " +
                                UserName(holder.st_uid) +
                                "; a save does not follow another user's link");
    }
    // The 41st link is refused, which also ends a loop of links that lead to each other.
    if (++links > MaxLinks) return Refused(ELOOP, "it leads through too many symbolic links");
    const std::string target = LinkText(candidate);
    if (target.empty()) return Refused(EIO, "its symbolic link " + candidate + " cannot be read");
    std::deque<std::string> more = Components(target);
    todo.insert(todo.begin(), more.begin(), more.end());
    if (target.starts_with('/')) resolved = "/";
  }
  // Empty after a path such as "a/..", which means the current folder.
  return SaveTarget{resolved.empty() ? "." : resolved, {}, 0};
}
