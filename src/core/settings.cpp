// Where the settings files lie and how their values are read and written.
#include "core/settings.h"

#include "core/ini_file.h"
#include "platform/host/files.h"
#include "platform/platform.h"

namespace wisplet {
namespace {

// Paths are rebuilt from the folder names for each call and handed to the INI functions, and what
// a read brings back is stripped of outer spaces. No state is kept here, so a read reflects the
// file as it is at that moment. AppSettingHolds rehearses a write in memory, using the same
// trimming as the real reads, and leaves the disk unchanged.
constexpr std::string_view kSettingsFileName = "WISPLET.ini";

std::string FolderPrefix(const std::string& programFolder) {
  // The emptiness test must come first, since back() on an empty string is undefined; an empty
  // folder yields the separator alone.
  if (!programFolder.empty() && programFolder.back() == platform::kPathSeparator)
    return programFolder;
  return programFolder + platform::kPathSeparator;
}

// The read returns the value as the profile buffer holds it; the program then drops the
// spaces around it (inner spaces stay).
std::string TrimSpaces(std::string value) {
  size_t first = value.find_first_not_of(' ');
  // A value that is empty or all spaces ends here; going on would pass npos to substr, which
  // throws.
  if (first == std::string::npos) return {};
  size_t last = value.find_last_not_of(' ');
  // For "  a b " first is 2 and last is 4, so three characters remain: "a b".
  return value.substr(first, last - first + 1);
}

}  // namespace

std::string AppSettingsPath(const std::string& programFolder) {
  return FolderPrefix(programFolder) + std::string(kSettingsFileName);
}

std::string CharSettingsPath(const std::string& programFolder, const std::string& currentFolder) {
  return FolderPrefix(programFolder) + currentFolder + platform::kPathSeparator +
         std::string(kSettingsFileName);
}

std::string ReadAppSetting(const std::string& programFolder, std::string_view section,
                           std::string_view key) {
  return TrimSpaces(IniRead(AppSettingsPath(programFolder), section, key));
}

std::string ReadCharSetting(const std::string& programFolder, const std::string& currentFolder,
                            std::string_view section, std::string_view key) {
  return TrimSpaces(IniRead(CharSettingsPath(programFolder, currentFolder), section, key));
}

void WriteAppSetting(const std::string& programFolder, std::string_view section,
                     std::string_view key, std::string_view value) {
  IniWrite(AppSettingsPath(programFolder), section, key, value);
}

bool AppSettingHolds(const std::string& programFolder, std::string_view section,
                     std::string_view key, std::string_view value) {
  const host::FileBytes file = host::ReadWholeFile(AppSettingsPath(programFolder));
  // A file that cannot be read counts as empty, so the trial starts from no text. The view points
  // into file.bytes, so file must outlive it.
  const std::string_view bytes =
      file.status == host::ReadStatus::Ok ? std::string_view(file.bytes) : std::string_view();
  const std::optional<std::string> written = IniWriteText(bytes, section, key, value);
  // A refused write gives false; so does " a", which comes back as "a".
  return written && TrimSpaces(IniReadText(*written, section, key)) == value;
}

void WriteCharSetting(const std::string& programFolder, const std::string& currentFolder,
                      std::string_view section, std::string_view key, std::string_view value) {
  IniWrite(CharSettingsPath(programFolder, currentFolder), section, key, value);
}

}  // namespace wisplet
