// The soak's program folder: character folders of several sizes and shapes, with and without
// settings files, one with more frame files than the frame table holds, frames the fake
// decodes, and files the program must pass over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace wisplet::soak {

struct FramePlan {
  std::string file;
  int width = 0, height = 0;  // pixels
  bool decodes = true;        // false: a file of the pattern the fake cannot decode
};

struct FolderPlan {
  std::string name;
  std::vector<FramePlan> frames;     // in the order the listing gives them
  std::vector<std::string> others;   // files that are not frames
  bool settingsAtStart = false;
  bool settingsWithBom = false;      // a UTF-8 file with a byte-order mark, which it must keep
  int ExpectedFrameCount() const;    // frames loaded: the decodable ones, at most 51
  const FramePlan& Frame0() const;   // the first decodable frame
  // Every name the folder may hold: frames, other files and (once written) "WISPLET.ini".
  std::vector<std::string> AllowedNames() const;
};

// Lays the folders out under programFolder, registers their frames with the fake, writes the
// program settings file naming first and the settings files some folders start with. The
// plans come back in the order of the favourites menu.
std::vector<FolderPlan> BuildWorld(fake::FakePlatform& fake, const std::filesystem::path& programFolder,
                                   const std::string& first);

}  // namespace wisplet::soak
