// The layers of the program's files, as the README's layout table gives them, and the check
// that every include between those files points down or beside, never round in a circle.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wisplet::testing {

struct Layer {
  std::string name;
  std::vector<std::string> standsOn;  // the layers right below it
  // Paths from the root; "*" stands for any run of characters within one name.
  std::vector<std::string> patterns;
};

struct LayerTable {
  std::vector<Layer> layers;
  std::string error;  // why the table could not be read; empty when it was
};

// The table under the header row "| Layer | Stands on | Files |". In each row the first
// `quoted` word of the first cell names the layer, those of the second cell the layers it
// stands on, and those of the third the files it holds. The table ends at its first line that
// is not a row.
LayerTable ReadLayerTable(std::string_view markdown);

struct IncludeReport {
  int files = 0;     // C++ files read
  int includes = 0;  // includes from one of them to another
  std::vector<std::string> findings;  // what is wrong, sorted; empty when nothing is
};

// Reads the C++ files under the folders of root (paths from root) and their quoted includes,
// found beside the including file or under one of searchDirs (paths from root, "" for root
// itself). A file belongs to the layer of the longest pattern that matches it. Reports a file
// in no layer or in two, a header and its source (same folder, same name) in two layers, an
// include to a layer its file's layer does not stand on, however far down, and files that
// include one another in a circle. No files at all is a finding too.
IncludeReport CheckIncludes(const std::filesystem::path& root,
                            const std::vector<std::string>& folders,
                            const std::vector<std::string>& searchDirs,
                            const std::vector<Layer>& layers);

}  // namespace wisplet::testing
