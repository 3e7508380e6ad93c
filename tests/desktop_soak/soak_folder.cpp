// Making the soak's program folder and checking its files at the end.
#include "soak_folder.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "e2e_characters.h"

namespace wisplet::desktopsoak {
namespace {

Character Drawn(const std::string& name, const std::vector<e2e::FrameFile>& frames) {
  Character c{name, frames.front().picture.width, frames.front().picture.height,
              static_cast<int>(frames.size()), 0};
  for (const e2e::FrameFile& f : frames)
    c.frameBytes += std::int64_t{f.picture.width} * f.picture.height * 4;
  return c;
}

// The favourites' order: names compared upper-cased, byte by byte.
std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::set<std::string> AnyOf(const std::vector<std::string>& values) {
  return {values.begin(), values.end()};
}

}  // namespace

SoakFolder::SoakFolder() {
  // The shipped characters, as a user has them: 72 x 72, twelve frames each.
  for (const char* shipped : {"Pip", "Wisp"}) {
    folder_.CopyFolderFrom(e2e::BuiltProgramFolder() / shipped, shipped);
    characters_.push_back({shipped, 72, 72, 12, 12 * 72 * 72 * 4});
  }
  folder_.AddCharacter("Alpha", e2e::AlphaFrames());
  characters_.push_back(Drawn("Alpha", e2e::AlphaFrames()));
  folder_.AddCharacter("Beta", e2e::BetaFrames());
  characters_.push_back(Drawn("Beta", e2e::BetaFrames()));
  // Last in the favourites, as 終了 is last in the menu: a walk that falls short of the
  // folder it means (a key the menu missed, taken for one it did) never reaches it, and one
  // that would pass its target is left with Escape.
  folder_.AddFolder("Zero");
  folder_.WriteFile("Zero/readme.txt", "no frames here\n");

  folder_.WriteSettings(kProgramSettings, {{"Setting", "Folder", kFirstFolder},
                                           {"Notes", "Owner", "soak"}});
  folder_.WriteSettings(SettingsFileOf("Pip"), {{"Char", "Count", "3"},
                                                {"Location", "Mode", "乱数"},
                                                {"Move", "Mode", "直線"},
                                                {"Anim", "Mode", "普通"},
                                                {"Notes", "Artist", "ピップの作者"}});
  folder_.WriteSettings(SettingsFileOf("Alpha"), {{"Char", "Count", "5"}});

  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
    if (entry.is_directory()) favourites_.push_back(entry.path().filename().string());
  std::sort(favourites_.begin(), favourites_.end(),
            [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  atStart_ = folder_.Files();
}

const Character* SoakFolder::Find(const std::string& name) const {
  for (const Character& c : characters_)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> SoakFolder::CheckSettings(
    const std::map<std::string, std::map<SectionKey, std::string>>& expected) const {
  const std::map<std::string, e2e::FileState> now = folder_.Files();
  const auto bytes = [](const std::map<std::string, e2e::FileState>& files,
                        const std::string& name) -> std::optional<std::string> {
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second.bytes;
  };
  const auto wanted = [&expected](const std::string& file) {
    const auto it = expected.find(file);
    return it == expected.end() ? std::map<SectionKey, std::string>{} : it->second;
  };
  std::set<std::string> folders;
  for (const Character& c : characters_) folders.insert(c.name);
  std::vector<std::string> problems = CheckSettingsFile(
      kProgramSettings, bytes(atStart_, kProgramSettings), bytes(now, kProgramSettings),
      {{{"Setting", "Folder"}, folders}}, wanted(kProgramSettings));
  const ProgramKeys characterKeys = {{{"Char", "Count"}, AnyOf(kCountValues)},
                                     {{"Location", "Mode"}, AnyOf(kLocationValues)},
                                     {{"Move", "Mode"}, AnyOf(kMotionValues)},
                                     {{"Anim", "Mode"}, AnyOf(kSpeedValues)}};
  for (const std::string& folder : favourites_) {
    const std::string file = SettingsFileOf(folder);
    // A folder without frames is never chosen: the program writes nothing there.
    const ProgramKeys keys = Find(folder) != nullptr ? characterKeys : ProgramKeys{};
    for (std::string& p : CheckSettingsFile(file, bytes(atStart_, file), bytes(now, file), keys,
                                            wanted(file)))
      problems.push_back(std::move(p));
  }
  return problems;
}

std::vector<std::string> SoakFolder::CheckOtherFiles() const {
  const std::map<std::string, e2e::FileState> now = folder_.Files();
  const auto isSettings = [this](const std::string& name) {
    if (name == kProgramSettings) return true;
    return std::any_of(favourites_.begin(), favourites_.end(),
                       [&name](const std::string& f) { return name == SettingsFileOf(f); });
  };
  std::vector<std::string> problems;
  for (const auto& [name, state] : atStart_) {
    if (isSettings(name)) continue;
    const auto it = now.find(name);
    if (it == now.end()) problems.push_back(name + " is gone");
    else if (it->second.bytes != state.bytes) problems.push_back(name + " changed");
  }
  // The launcher puts the executable and its drawing module into the folder as the program
  // starts, and the program its one-copy lock.
  const auto placed = [](const std::string& name) {
    return name == "wisplet" || name == "wisplet-drawing.so" || name == ".wisplet.lock";
  };
  for (const auto& [name, state] : now)
    if (!isSettings(name) && !placed(name) && atStart_.count(name) == 0)
      problems.push_back(name + " appeared");
  return problems;
}

}  // namespace wisplet::desktopsoak
