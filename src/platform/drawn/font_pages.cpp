// Letting the font files' mapped pages go after each text (see font_pages.h).
#include "platform/drawn/font_pages.h"

#include <fcntl.h>
#include <pango/pango.h>
#include <pango/pangofc-font.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace wisplet::platform::drawn {
namespace {

// The whole of /proc/self/maps, or "" where it cannot be read.
std::string ReadMaps() {
  std::string text;
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[16384];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

}  // namespace

std::vector<Mapping> ReleasableMappings(std::string_view maps, const FileSet& files) {
  std::vector<Mapping> found;
  while (!maps.empty()) {
    const std::size_t eol = maps.find('\n');
    std::string_view line = maps.substr(0, eol);
    maps = eol == std::string_view::npos ? std::string_view() : maps.substr(eol + 1);
    // start-end perms offset dev inode path: the path is what follows the fifth field.
    std::string_view fields[5];
    std::size_t at = 0;
    bool whole = true;
    for (std::string_view& field : fields) {
      while (at < line.size() && line[at] == ' ') ++at;
      const std::size_t stop = line.find(' ', at);
      if (stop == std::string_view::npos) {
        whole = false;
        break;
      }
      field = line.substr(at, stop - at);
      at = stop;
    }
    if (!whole || fields[1] != "r--p" || fields[4] == "0") continue;
    while (at < line.size() && line[at] == ' ') ++at;
    if (files.find(line.substr(at)) == files.end()) continue;
    const std::string range(fields[0]);
    char* rest = nullptr;
    Mapping m;
    m.start = std::strtoul(range.c_str(), &rest, 16);
    if (rest == nullptr || *rest != '-') continue;
    m.end = std::strtoul(rest + 1, &rest, 16);
    if (*rest != '\0' || m.end <= m.start) continue;
    found.push_back(m);
  }
  return found;
}

void FontPages::After(PangoLayout* layout) {
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run == nullptr || !PANGO_IS_FC_FONT(run->item->analysis.font)) continue;
    FcChar8* name = nullptr;
    if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font)),
                           FC_FILE, 0, &name) != FcResultMatch)
      continue;
    const std::string_view file(reinterpret_cast<const char*>(name));
    if (realPaths_.find(file) != realPaths_.end()) continue;
    // The kernel names a mapping by the file's own path, not by the links that lead to it.
    char* real = realpath(reinterpret_cast<const char*>(name), nullptr);
    const std::string path = real != nullptr ? real : std::string(file);
    std::free(real);
    realPaths_.emplace(file, path);
    newFace_ = files_.insert(path).second || newFace_;
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);

  for (const char* p = pango_layout_get_text(layout); *p != '\0'; p = g_utf8_next_char(p))
    if (characters_.insert(g_utf8_get_char(p)).second) ++newCharacters_;
  ++texts_;
  // A few new glyphs keep a few 64 KB windows; many texts of old ones, the tables' pages that
  // their lookups touch. Either way a bounded amount until the next time.
  constexpr int kNewCharacters = 8, kTexts = 64;
  if (newFace_ || newCharacters_ >= kNewCharacters || texts_ >= kTexts) Release();
}

void FontPages::Release() {
  newFace_ = false;
  newCharacters_ = 0;
  texts_ = 0;
  if (files_.empty()) return;
  // Read afresh each time: faces come and go inside cairo and pango, and their mappings
  // with them.
  for (const Mapping& m : ReleasableMappings(ReadMaps(), files_))
    madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED);
}

}  // namespace wisplet::platform::drawn
