// Name ordering and pattern matching shared by the folder listings of every system.
#include "platform/host/host.h"

#include <algorithm>
#include <utility>

#include "platform/host/folder_caption.h"
#include "platform/host/folder_order.h"

namespace wisplet::host {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  if (suffix.size() > name.size()) return false;
  const std::size_t start = name.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (LowerAscii(name[start + i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}

}  // namespace

bool MatchesPatternList(const std::string& name, const std::string& patterns) {
  // Every pattern the program uses has the form "*.ext"; the name must end in ".ext".
  std::size_t pos = 0;
  while (pos <= patterns.size()) {
    std::size_t end = patterns.find(';', pos);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = patterns.substr(pos, end - pos);
    if (pattern.size() > 1 && pattern[0] == '*' && pattern.size() < name.size() + 1 &&
        EndsWithNoCase(name, pattern.substr(1))) {
      return true;
    }
    pos = end + 1;
  }
  return false;
}

void SortFileNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
      const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
      if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  });
}

void SortFolderNames(std::vector<std::string>& names) {
  // The captions are made once, not at every comparison.
  std::vector<std::pair<std::string, std::string>> keyed;  // caption, name
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(FolderCaption(name), std::move(name));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (FolderNameBefore(a.first, b.first)) return true;
    if (FolderNameBefore(b.first, a.first)) return false;
    return a.second < b.second;  // two names of one caption: their bytes decide
  });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace wisplet::host
