// Operating-system services that every backend on one system shares: the executable's folder,
// folder and file listings, and a high-resolution clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wisplet::host {

// The folder holding the running executable, without a trailing separator unless it is a
// root folder.
std::string ExecutableFolder();
#ifndef _WIN32
// The running executable's absolute path, links resolved; empty when the system does not say.
std::string ExecutablePath();
#endif

// Full paths of the subfolders of folder, hidden ones left out, in the folder order
// (SortFolderNames). A missing or unreadable folder gives an empty list.
std::vector<std::string> ListSubfolders(const std::string& folder);

// Names of the regular files of folder whose names end in one of the extensions of a pattern
// list such as "*.ico;*.bmp;*.gif" (compared without regard to case); hidden files left out;
// ascending name order without regard to case, then exactly.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& patterns);

// A high-resolution, monotonic clock reading in nanoseconds.
std::uint64_t ClockTicks();

// Helpers shared by the listings of every system.
bool MatchesPatternList(const std::string& name, const std::string& patterns);
// Frame files: ascending name order, ASCII letters without regard to case, then exactly.
void SortFileNames(std::vector<std::string>& names);
// Folders: by FolderNameBefore (folder_order.h) on their captions (folder_caption.h); names of
// one caption by their bytes.
void SortFolderNames(std::vector<std::string>& names);

}  // namespace wisplet::host
