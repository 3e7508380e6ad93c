// The names the program makes for itself in the program folder and in each character folder:
// settings files, the settings writer's temporary files, locks and an import's work folders.
// What a pack unpacks may be nothing but a plain file at such a name.
#pragma once

#include <algorithm>
#include <string_view>

namespace wisplet::host {

// Each matches without regard to ASCII case; one "*" stands for any run of characters. A new
// name the program starts to use in these folders belongs here.
inline constexpr std::string_view kOwnNames[] = {
    "WISPLET.ini",        // the settings files (core/settings.cpp)
    "*.wisplet-tmp",      // the settings writer's temporary files (files_posix.cpp)
    "*.wisplet-link",     // a shipped character's links while they are replaced (program_folder)
    ".wisplet-import*",   // an import's lock and work folders (pack_import_posix.cpp)
    "*wisplet*.lock",     // lock files
};

inline bool MatchesOwnName(std::string_view name, std::string_view pattern) {
  const auto same = [](std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char x, char y) { return lower(x) == lower(y); });
  };
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return same(name, pattern);
  const std::string_view head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  if (name.size() < head.size() + tail.size()) return false;
  if (!same(name.substr(0, head.size()), head)) return false;
  const std::string_view rest = name.substr(head.size());
  if (const std::size_t inner = tail.find('*'); inner != std::string_view::npos) {
    // Two stars: the middle part anywhere between head and the last part.
    const std::string_view middle = tail.substr(0, inner), last = tail.substr(inner + 1);
    if (rest.size() < middle.size() + last.size()) return false;
    if (!same(rest.substr(rest.size() - last.size()), last)) return false;
    const std::string_view between = rest.substr(0, rest.size() - last.size());
    for (std::size_t at = 0; at + middle.size() <= between.size(); ++at)
      if (same(between.substr(at, middle.size()), middle)) return true;
    return false;
  }
  return same(rest.substr(rest.size() - tail.size()), tail);
}

// True when name is one of the program's own (kOwnNames).
inline bool IsOwnName(std::string_view name) {
  return std::any_of(std::begin(kOwnNames), std::end(kOwnNames),
                     [&](std::string_view pattern) { return MatchesOwnName(name, pattern); });
}

}  // namespace wisplet::host
