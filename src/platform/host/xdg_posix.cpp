// The XDG base folders and the making of missing folders on Linux.
#include "platform/host/xdg.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wisplet::host {
namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Keeps a lone slash, so the root stays a path: "/home/ann//" becomes "/home/ann", "/" stays "/".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> XdgBaseFolder(const char* value, const char* home,
                                         const std::string& fallback) {
  if (IsAbsolute(value)) return WithoutTrailingSlashes(value);
  if (IsAbsolute(home)) {
    std::string base = WithoutTrailingSlashes(home);
    // fallback starts with its own slash: a root home gives "/.config", not "//.config".
    if (base == "/") base.clear();
    return base + fallback;
  }
  return std::nullopt;
}

std::optional<std::string> HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return WithoutTrailingSlashes(home);
  // getpwuid_r stores the entry's strings in this buffer and pw_dir points into it, so it must
  // live until the path is copied out.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error: the call returns 0 and leaves found null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && IsAbsolute(found->pw_dir))
    return WithoutTrailingSlashes(found->pw_dir);
  return std::nullopt;
}

std::optional<std::string> DataHome() {
  const std::optional<std::string> home = HomeFolder();
  return XdgBaseFolder(std::getenv("XDG_DATA_HOME"), home ? home->c_str() : nullptr,
                       "/.local/share");
}

std::optional<std::string> ConfigHome() {
  const std::optional<std::string> home = HomeFolder();
  return XdgBaseFolder(std::getenv("XDG_CONFIG_HOME"), home ? home->c_str() : nullptr,
                       "/.config");
}

std::string MissingHome(const char* variable) {
  if (IsAbsolute(std::getenv(variable))) return {};
  const std::optional<std::string> home = HomeFolder();
  struct stat st {};
  // Having no home at all is not reported here: ConfigHome and DataHome give nullopt for it.
  if (!home || (stat(home->c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return {};
  return "the home folder " + *home + " does not exist: set HOME to your home folder, or " +
         variable;
}

std::string MakeFolders(const std::string& folder) {
  // The search starts past the leading slash, so the root is never made. "/a/b" is handled as
  // "/a", then "/a/b"; at npos substr takes the whole path and the loop ends after it.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    struct stat st {};
    // stat follows links, so a link to a folder passes. Only ENOENT leads to mkdir; other errors
    // end the walk. EEXIST is accepted because another process may make the folder between the two
    // calls.
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return part + " is not a folder";
    } else if (errno != ENOENT || (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)) {
      return "cannot make " + part + ": " + std::strerror(errno);
    }
    if (end == std::string::npos) return {};
  }
}

}  // namespace wisplet::host
