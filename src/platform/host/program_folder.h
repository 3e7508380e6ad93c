// Which program folder the Linux program uses: the executable's own folder for a portable copy
// or the build tree, and for an installed copy a per-user folder that holds the user's settings,
// a folder of links for each shipped character and the user's own character folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/file_lock_posix.h"

namespace wisplet::host {

// The read-only data an installed copy ships beside its executable, found from the
// executable's own place so that an unpacked copy works wherever it lies.
std::string SharedDataFolder(const std::string& executableFolder);  // <exe>/../share/wisplet
std::string SharedCharactersFolder(const std::string& executableFolder);

// The file that only the install lays down in the shared data folder: it, and no guess from
// the files around the executable, tells an installed copy.
inline constexpr const char* kInstalledMarker = "installed";
bool IsInstalledCopy(const std::string& executableFolder);

// $XDG_DATA_HOME/wisplet, or ~/.local/share/wisplet.
std::optional<std::string> UserProgramFolder();

// The program settings file's section that records each shipped character folder once it has
// been made, so that one the user deleted is not made again. The program core never reads it.
inline constexpr const char* kShippedSection = "Shipped";

// The lock that every command setting the per-user folder up holds while it does (an import
// holds it until its folders have landed too), so that two never make the same shipped folder,
// link or record at once. Its file lies beside the folder (in $XDG_DATA_HOME: ".wisplet-setup.lock"
// beside "wisplet"), so that it exists before the folder does; the folders above are made where
// missing. Waits while another command holds it.
FileLock LockUserFolderSetup(const std::string& folder);

struct PreparedFolder {
  bool usable = false;                // the folder is there (made now or before) and a folder
  std::string error;                  // why not, when it is not usable
  std::vector<std::string> made;      // the shipped characters made this time
  std::vector<std::string> warnings;  // what could not be made or brought up to date
};

// Makes the per-user program folder where it is missing and brings each shipped character up
// to date in it: a real folder of its own (its settings file is written there) holding a link
// to each shared file of the character. A shipped folder is made the first time only; its links
// follow the installed files at every call (new files linked, dropped ones unlinked, links into
// another place of the install moved). What the user made or changed is never touched: a folder
// of a shipped name without any link of ours, a file where a folder would be, a file or a link of
// the user's own in place of one of ours. The caller holds LockUserFolderSetup's lock.
PreparedFolder PrepareUserFolder(const std::string& folder, const std::string& sharedCharacters);

}  // namespace wisplet::host
