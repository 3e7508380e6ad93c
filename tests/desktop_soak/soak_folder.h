// The desktop soak's program folder: the shipped characters, two that the soak draws in every
// frame format, a folder without frames, and settings files holding entries of the user's own
// beside the program's; and what it held at the start, to tell at the end what changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e_program.h"
#include "settings_check.h"

namespace wisplet::desktopsoak {

// The values the menu's setting commands store, in the order of their items.
inline const std::vector<std::string> kCountValues = {"1", "3", "5"};
inline const std::vector<std::string> kLocationValues = {"中心", "乱数"};
inline const std::vector<std::string> kMotionValues = {"静止", "直線", "浮遊", "跳ねる"};
inline const std::vector<std::string> kSpeedValues = {"遅い", "普通", "速い"};

struct Character {
  std::string name;
  int width = 0, height = 0;  // frame 0's, which the character's windows take
  int frames = 0;
  std::int64_t frameBytes = 0;  // all its frames as the server holds them (32 bits a pixel)
};

class SoakFolder {
 public:
  SoakFolder();
  const e2e::ProgramFolder& Folder() const { return folder_; }

  // The character folders in the order the favourites list them.
  const std::vector<std::string>& Favourites() const { return favourites_; }
  // The character of a folder; nothing for a folder without frames, whose choice would end the
  // program.
  const Character* Find(const std::string& name) const;
  // The folder the program starts with.
  static constexpr const char* kFirstFolder = "Pip";

  // The problems of every settings file at the end against the start; expected: the values
  // the soak chose last, by settings file.
  std::vector<std::string> CheckSettings(
      const std::map<std::string, std::map<SectionKey, std::string>>& expected) const;
  // Files other than the settings files that changed, came or went.
  std::vector<std::string> CheckOtherFiles() const;
  // A character folder's settings file, as the program keeps it.
  static std::string SettingsFileOf(const std::string& folder) { return folder + "/WISPLET.ini"; }
  static constexpr const char* kProgramSettings = "WISPLET.ini";

 private:
  e2e::ProgramFolder folder_;
  std::vector<Character> characters_;
  std::vector<std::string> favourites_;
  std::map<std::string, e2e::FileState> atStart_;
};

}  // namespace wisplet::desktopsoak
