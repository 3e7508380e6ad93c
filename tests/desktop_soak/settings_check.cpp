// Reading settings files back and comparing them with what they may hold.
#include "settings_check.h"

#include <sstream>

#include "e2e_program.h"

namespace wisplet::desktopsoak {

// Turns settings bytes into a map from section and key to value, then compares the maps from the
// start and the end of a soak. Reading goes on past a bad line, so one pass gathers its problems
// together with the values that could still be read. The comparison passes those problems on and
// adds its own.
SettingsEntries ReadSettings(const std::string& bytes) {
  SettingsEntries read;
  // Text that does not decode leaves the values empty, so CheckSettingsFile also reports each key
  // from the start as lost.
  const std::optional<std::string> text = e2e::Utf8FromCp932(bytes);
  if (!text) {
    read.problems.push_back("is not code page 932 text");
    return read;
  }
  std::set<std::string> sections;
  std::string section;
  std::istringstream lines(*text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // getline splits at the line feed only; dropping the carriage return lets both kinds of line
    // ending read alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(number) + " (" + line + ")";
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = line.substr(1, line.size() - 2);
      // A repeated section is still entered, so a key repeated across its two parts is caught
      // below.
      if (!sections.insert(section).second) read.problems.push_back(where + ": the section comes twice");
      continue;
    }
    // The first equals sign splits the line: "A=b=c" gives key A and value "b=c", and "A=" an
    // empty value.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || section.empty()) {
      read.problems.push_back(where + ": neither a section nor a key in one");
      continue;
    }
    // emplace keeps the first value: after Count=3, a second Count=5 is reported and 3 stays.
    if (!read.values.emplace(SectionKey{section, line.substr(0, eq)}, line.substr(eq + 1)).second)
      read.problems.push_back(where + ": the key comes twice in its section");
  }
  return read;
}

std::vector<std::string> CheckSettingsFile(const std::string& name,
                                           const std::optional<std::string>& before,
                                           const std::optional<std::string>& after,
                                           const ProgramKeys& programKeys,
                                           const std::map<SectionKey, std::string>& expected) {
  std::vector<std::string> problems;
  const auto problem = [&](const std::string& what) { problems.push_back(name + " " + what); };
  if (!after) {
    if (before) problem("is gone");
    else if (!expected.empty()) problem("was never written");
    return problems;
  }
  // Only the values are used from the start; problems in that file are not reported unless they
  // are still there at the end.
  const SettingsEntries start = before ? ReadSettings(*before) : SettingsEntries{};
  const SettingsEntries end = ReadSettings(*after);
  for (const std::string& p : end.problems) problem(p);
  const auto label = [](const SectionKey& k) { return "[" + k.first + "] " + k.second; };
  for (const auto& [key, value] : end.values) {
    const auto owned = programKeys.find(key);
    if (owned == programKeys.end()) {
      const auto was = start.values.find(key);
      if (was == start.values.end()) problem("holds " + label(key) + "=" + value + ", which nobody wrote");
      else if (was->second != value) problem(label(key) + " changed from " + was->second + " to " + value);
      continue;
    }
    // A value can fail both this check and the next, giving two problems.
    if (owned->second.count(value) == 0) problem(label(key) + " holds " + value + ", no value the program writes");
    const auto wanted = expected.find(key);
    if (wanted != expected.end() && wanted->second != value)
      problem(label(key) + " holds " + value + " where " + wanted->second + " was chosen last");
  }
  // This covers the program's own keys too: it may change their values but not drop them.
  for (const auto& [key, value] : start.values)
    if (end.values.count(key) == 0) problem("lost " + label(key) + "=" + value);
  for (const auto& [key, value] : expected)
    if (end.values.count(key) == 0) problem("never got " + label(key) + "=" + value);
  return problems;
}

}  // namespace wisplet::desktopsoak
