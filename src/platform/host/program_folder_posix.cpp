// The per-user program folder of an installed copy on Linux: made at the first start, the
// shipped characters laid out in it as folders of links, and those links kept up to date.
#include "platform/host/program_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/ini_file.h"
#include "core/settings.h"
#include "platform/host/host.h"
#include "platform/host/unique_fd_posix.h"
#include "platform/host/xdg.h"

namespace wisplet::host {
namespace {

constexpr const char* kMadeValue = "Made";

std::string ParentFolder(const std::string& folder) {
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return folder.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

bool IsSettingsFileName(const std::string& name) {
  static constexpr std::string_view kName = "wisplet.ini";
  return name.size() == kName.size() &&
         std::equal(name.begin(), name.end(), kName.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
         });
}

// The names in a folder open as dir, hidden ones included; the descriptor stays open.
std::vector<std::string> NamesIn(int dir) {
  std::vector<std::string> names;
  const int copy = dup(dir);
  if (copy < 0) return names;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    close(copy);
    return names;
  }
  rewinddir(listing);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

// The files of a shipped character that its per-user folder links to: every visible regular
// file but a settings file, which must stay a file the user can write (a write goes through a
// link to its read-only target and would be lost).
std::vector<std::string> SharedFiles(const std::string& folder) {
  std::vector<std::string> files;
  UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return files;
  for (const std::string& name : NamesIn(dir.get())) {
    struct stat st {};
    if (name[0] == '.' || IsSettingsFileName(name)) continue;
    if (fstatat(dir.get(), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
      files.push_back(name);
  }
  SortFileNames(files);
  return files;
}

std::optional<std::string> LinkTarget(int dir, const std::string& name) {
  std::string target(4096, '\0');
  const ssize_t n = readlinkat(dir, name.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  return target;
}

// A link the program made: it names the same file of the same character in the shared data of
// an installed copy, wherever that copy lies. Anything else is the user's.
bool IsOurLink(const std::string& target, const std::string& character, const std::string& name) {
  const std::string tail = "/wisplet/characters/" + character + "/" + name;
  return target.size() > tail.size() && target[0] == '/' && target.ends_with(tail);
}

bool HoldsOurLink(int dir, const std::string& character) {
  for (const std::string& name : NamesIn(dir)) {
    const std::optional<std::string> target = LinkTarget(dir, name);
    if (target && IsOurLink(*target, character, name)) return true;
  }
  return false;
}

// Points the link name at target, replacing a link of ours in one step.
bool PlaceLink(int dir, const std::string& name, const std::string& target, bool replace) {
  if (!replace) return symlinkat(target.c_str(), dir, name.c_str()) == 0;
  const std::string temp = "." + name + ".wisplet-link";
  unlinkat(dir, temp.c_str(), 0);
  if (symlinkat(target.c_str(), dir, temp.c_str()) != 0) return false;
  if (renameat(dir, temp.c_str(), dir, name.c_str()) == 0) return true;
  unlinkat(dir, temp.c_str(), 0);
  return false;
}

struct LinkUpdate {
  int linked = 0;  // links made or moved
  int failed = 0;
};

// Brings the links of the character folder open as dir up to date with the shared files.
LinkUpdate UpdateLinks(int dir, const std::string& character, const std::string& sharedFolder,
                       const std::string& shownFolder, std::vector<std::string>& warnings) {
  LinkUpdate update;
  const std::vector<std::string> files = SharedFiles(sharedFolder);
  for (const std::string& name : files) {
    const std::string target = Join(sharedFolder, name);
    struct stat st {};
    bool replace = false;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISLNK(st.st_mode)) continue;  // the user's own file in its place
      const std::optional<std::string> current = LinkTarget(dir, name);
      if (!current || *current == target || !IsOurLink(*current, character, name)) continue;
      replace = true;
    } else if (errno != ENOENT) {
      continue;
    }
    if (PlaceLink(dir, name, target, replace) ||
        (errno == EEXIST && LinkTarget(dir, name) == target)) {  // linked meanwhile
      ++update.linked;
    } else {
      ++update.failed;
      warnings.push_back("cannot link " + Join(shownFolder, name) + ": " + std::strerror(errno));
    }
  }
  // Links of ours whose file the install no longer has.
  for (const std::string& name : NamesIn(dir)) {
    if (std::find(files.begin(), files.end(), name) != files.end()) continue;
    const std::optional<std::string> target = LinkTarget(dir, name);
    if (target && IsOurLink(*target, character, name)) unlinkat(dir, name.c_str(), 0);
  }
  return update;
}

// Takes a character folder made this time away again, links and all, so that the next start
// tries afresh instead of finding a folder that looks like the user's.
void RemoveMadeFolder(int root, int dir, const std::string& character) {
  for (const std::string& name : NamesIn(dir)) {
    const std::optional<std::string> target = LinkTarget(dir, name);
    if (target && IsOurLink(*target, character, name)) unlinkat(dir, name.c_str(), 0);
  }
  unlinkat(root, character.c_str(), AT_REMOVEDIR);
}

// Fills the shipped character folder just made in root with its links and records it; takes it
// away again when any link fails.
void MakeShippedFolder(int root, const std::string& character, const std::string& sharedFolder,
                       const std::string& shown, const std::string& settings,
                       PreparedFolder& result) {
  UniqueFd dir(openat(root, character.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const LinkUpdate update =
      dir.ok() ? UpdateLinks(dir.get(), character, sharedFolder, shown, result.warnings)
               : LinkUpdate{0, 1};
  if (update.failed > 0 || update.linked == 0) {
    RemoveMadeFolder(root, dir.get(), character);
    if (update.failed == 0) result.warnings.push_back(sharedFolder + " holds no file");
    return;
  }
  IniWrite(settings, kShippedSection, character, kMadeValue);
  result.made.push_back(character);
}

}  // namespace

std::string SharedDataFolder(const std::string& executableFolder) {
  return Join(ParentFolder(executableFolder), "share/wisplet");
}

std::string SharedCharactersFolder(const std::string& executableFolder) {
  return Join(SharedDataFolder(executableFolder), "characters");
}

bool IsInstalledCopy(const std::string& executableFolder) {
  struct stat st {};
  return stat(Join(SharedDataFolder(executableFolder), kInstalledMarker).c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

std::optional<std::string> UserProgramFolder() {
  const std::optional<std::string> data = DataHome();
  if (!data) return std::nullopt;
  return Join(*data, "wisplet");
}

FileLock LockUserFolderSetup(const std::string& folder) {
  const std::string parent = ParentFolder(folder);
  MakeFolders(parent);  // where it cannot be made, taking the lock says why
  const std::string name = folder.substr(folder.find_last_of('/') + 1);
  return FileLock::Take(Join(parent, "." + name + "-setup.lock"), FileLock::Wait::Yes);
}

PreparedFolder PrepareUserFolder(const std::string& folder, const std::string& sharedCharacters) {
  PreparedFolder result;
  if (std::string error = MakeFolders(folder); !error.empty()) {
    result.error = std::move(error);
    return result;
  }
  UniqueFd root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.ok()) {
    result.error = "cannot open " + folder + ": " + std::strerror(errno);
    return result;
  }
  result.usable = true;
  const std::string settings = AppSettingsPath(folder);
  for (const std::string& sharedFolder : ListSubfolders(sharedCharacters)) {
    const std::string character = sharedFolder.substr(sharedFolder.find_last_of('/') + 1);
    const std::string shown = Join(folder, character);
    const bool recorded = !IniRead(settings, kShippedSection, character).empty();
    struct stat st {};
    if (fstatat(root.get(), character.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || recorded) continue;  // a folder the user deleted stays deleted
      if (mkdirat(root.get(), character.c_str(), 0755) == 0) {
        MakeShippedFolder(root.get(), character, sharedFolder, shown, settings, result);
        continue;
      }
      // Made meanwhile by a command that set the folder up without the lock: it is taken as
      // any folder found there.
      if (errno != EEXIST || fstatat(root.get(), character.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        result.warnings.push_back("cannot make " + shown + ": " + std::strerror(errno));
        continue;
      }
    }
    if (!S_ISDIR(st.st_mode)) continue;  // a file or a link of the user's in its place
    UniqueFd dir(
        openat(root.get(), character.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A folder of that name without any link of ours is one the user made: never touched.
    if (!dir.ok() || !HoldsOurLink(dir.get(), character)) continue;
    UpdateLinks(dir.get(), character, sharedFolder, shown, result.warnings);
    if (!recorded) IniWrite(settings, kShippedSection, character, kMadeValue);
  }
  return result;
}

}  // namespace wisplet::host
