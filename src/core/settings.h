// The program's two kinds of settings file, both named "WISPLET.ini": the program settings
// file in the program folder and a character settings file in each character folder.
#pragma once

#include <string>
#include <string_view>

namespace wisplet {

// Paths are built afresh on every call. The program folder has no trailing separator except a
// root folder's; that test looks at its last character only.
std::string AppSettingsPath(const std::string& programFolder);
// currentFolder is the name of the current character folder (gCurrentFolder).
std::string CharSettingsPath(const std::string& programFolder, const std::string& currentFolder);

// A stored value without its leading and trailing spaces, or the empty string for a missing
// file, section or key. Values are UTF-8 text; nothing is checked or cached here.
std::string ReadAppSetting(const std::string& programFolder, std::string_view section,
                           std::string_view key);
std::string ReadCharSetting(const std::string& programFolder, const std::string& currentFolder,
                            std::string_view section, std::string_view key);

// Stores the value unchanged (not trimmed). A write that fails goes unnoticed, as the program
// wants: the next read gives what the file held before.
void WriteAppSetting(const std::string& programFolder, std::string_view section,
                     std::string_view key, std::string_view value);
// Whether the program settings file, as it is now, can hold the value: written there, it
// would read back the same. A line break, a value over the length limit or spaces and quotes
// the reading takes off make one it cannot. Whether the file may be written is not asked.
bool AppSettingHolds(const std::string& programFolder, std::string_view section,
                     std::string_view key, std::string_view value);
void WriteCharSetting(const std::string& programFolder, const std::string& currentFolder,
                      std::string_view section, std::string_view key, std::string_view value);

}  // namespace wisplet
