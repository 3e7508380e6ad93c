// The pages of the font files that freetype and harfbuzz map, let go after each text is
// measured or drawn, so that a menu or dialog keeps in memory only what it is working on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace wisplet::platform::drawn {

using FileSet = std::set<std::string, std::less<>>;

// Freetype and harfbuzz map each font file whole, and every touch of it makes the kernel map
// up to 64 KB around it: a menu's few dozen glyphs would keep megabytes of a large CJK font
// resident. Glyphs once drawn stay in cairo's cache, and the files' pages come back from the
// page cache, unchanged, whenever they are read again.
//
// Letting them go costs a reading of the process's mappings and the faults that bring back
// what the next text needs, so they go only once there is enough to win: after a face's first
// text (its tables checked, the hinter measuring its reference glyphs), and after texts that
// brought a few characters new to the fonts.
class FontPages {
 public:
  // After a text has been laid out and measured or drawn in the layout: notes its font files
  // and characters, and lets the pages go when it is due.
  void After(PangoLayout* layout);
  // Drops the pages of every read-only private mapping of a noted file.
  void Release();

 private:
  std::map<std::string, std::string, std::less<>> realPaths_;  // fontconfig's name: the file's
  FileSet files_;
  std::set<std::uint32_t> characters_;  // those seen so far
  int newCharacters_ = 0;               // since the pages last went
  int texts_ = 0;                       // since the pages last went
  bool newFace_ = false;
};

struct Mapping {
  unsigned long start = 0, end = 0;
};

// Of the lines of /proc/self/maps, the mappings whose pages may go: read-only and private
// mappings of one of the files. Pages of any other mapping may hold what was written to them
// (a library's relocated data is read-only too, and a font table a library mended is not).
std::vector<Mapping> ReleasableMappings(std::string_view maps, const FileSet& files);

}  // namespace wisplet::platform::drawn
