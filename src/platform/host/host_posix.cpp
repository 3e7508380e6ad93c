// The executable's folder, folder listings and the clock on Linux.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>

#include "platform/host/host.h"

namespace wisplet::host {
namespace {

// Both listings share one directory scan that filters by name and stat, then sort what it found,
// since readdir promises no order. Subfolders come back joined to the folder given, files as bare
// names that the caller must join itself. Failures give empty or fallback values, so an unreadable
// folder looks like an empty one.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Lists the entries of folder for which keep(name, stat) holds, in no particular order; hidden
// names (a leading dot) are never listed.
template <typename Keep>
std::vector<std::string> ListEntries(const std::string& folder, Keep keep) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder; a dangling link fails
    // here and is left out.
    if (stat(Join(folder, name).c_str(), &st) != 0) continue;
    if (keep(name, st)) names.push_back(name);
  }
  closedir(dir);
  return names;
}

}  // namespace

std::string ExecutablePath() {
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return {};
  // readlink writes no terminating null, so the length it returns must bound the string.
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string ExecutableFolder() {
  const std::string path = ExecutablePath();
  const std::size_t slash = path.rfind('/');
  // Also taken when the path could not be read and is empty.
  if (slash == std::string::npos) return ".";
  // For "/wisplet" the slash is at 0, and the substr below would give an empty string instead of
  // the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
  std::vector<std::string> names = ListEntries(
      folder, [](const std::string&, const struct stat& st) { return S_ISDIR(st.st_mode); });
  SortFolderNames(names);
  // Joined only after sorting, so that the order comes from the bare names.
  for (std::string& name : names) name = Join(folder, name);
  return names;
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& patterns) {
  std::vector<std::string> names =
      ListEntries(folder, [&](const std::string& name, const struct stat& st) {
        return S_ISREG(st.st_mode) && MatchesPatternList(name, patterns);
      });
  SortFileNames(names);
  return names;
}

std::uint64_t ClockTicks() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace wisplet::host
