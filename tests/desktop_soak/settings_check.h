// Whether a settings file came through the soak undamaged: it reads back, and holds only the
// sections, keys and values that were there at the start or that the program wrote.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wisplet::desktopsoak {

using SectionKey = std::pair<std::string, std::string>;  // UTF-8

struct SettingsEntries {
  std::map<SectionKey, std::string> values;  // UTF-8
  std::vector<std::string> problems;         // why the file does not read back cleanly
};

// A settings file's bytes (code page 932) as its sections' keys and values. A problem for bytes
// that are not code page 932, a line that is neither "[Section]" nor "Key=Value", and a section
// or a key within one that comes twice.
SettingsEntries ReadSettings(const std::string& bytes);

// What the program writes into a settings file: for each section and key, the values it may
// write there.
using ProgramKeys = std::map<SectionKey, std::set<std::string>>;

// The problems of one settings file (named in them), from its bytes at the start and at the
// end (nothing: no file). Keys the program does not write keep their values and stay; keys it
// writes hold one of their values, and where the soak knows which (expected), that one.
std::vector<std::string> CheckSettingsFile(const std::string& name,
                                           const std::optional<std::string>& before,
                                           const std::optional<std::string>& after,
                                           const ProgramKeys& programKeys,
                                           const std::map<SectionKey, std::string>& expected);

}  // namespace wisplet::desktopsoak
