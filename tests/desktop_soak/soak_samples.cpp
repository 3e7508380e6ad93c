// Growth of the soak's figures past the warm-up, and their table.
#include "soak_samples.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace wisplet::desktopsoak {
namespace {

// Judges growth by comparing the two ends of the samples left after the warm-up: GrowthBeyondNoise
// takes each figure's median over the first and the last kWindow of them and turns a rise above
// the noise into a line of text. CanJudgeGrowth uses the same filter and the same threshold of 2 *
// kWindow, so a caller can tell a flat run from one too short to judge. Table prints every sample,
// warm-up included. The ends are taken by position, so the samples must come in time order.
constexpr std::size_t kWindow = 5;

// The pointers lead into samples, so they hold only while that vector lives and is not changed.
std::vector<const Sample*> AfterWarmup(const std::vector<Sample>& samples, double warmupMinutes) {
  std::vector<const Sample*> after;
  for (const Sample& s : samples)
    if (s.minute >= warmupMinutes) after.push_back(&s);
  return after;
}

// Takes a copy because it sorts, and needs at least one value. With five, 3, 9, 4, 100, 5 sort to
// 3, 4, 5, 9, 100 and give 5.
std::int64_t Median(std::vector<std::int64_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

bool CanJudgeGrowth(const std::vector<Sample>& samples, double warmupMinutes) {
  return AfterWarmup(samples, warmupMinutes).size() >= 2 * kWindow;
}

std::vector<std::string> GrowthBeyondNoise(const std::vector<Sample>& samples,
                                           double warmupMinutes, const Noise& noise) {
  std::vector<std::string> problems;
  const std::vector<const Sample*> after = AfterWarmup(samples, warmupMinutes);
  // From ten samples on the two windows share none; below five, after.size() - kWindow would wrap
  // around.
  if (after.size() < 2 * kWindow) return problems;
  struct Figure {
    const char* name;
    const char* unit;
    std::function<std::int64_t(const Sample&)> value;
    std::int64_t noise;
  };
  const Figure figures[] = {
      {"resident memory", "kB", [](const Sample& s) { return s.rssKb; }, noise.rssKb},
      {"X windows beyond the characters", "", [](const Sample& s) { return s.OwnWindows(); },
       noise.windows},
      {"X pixmaps beyond the frames", "", [](const Sample& s) { return s.OwnPixmaps(); },
       noise.pixmaps},
      {"X pixmap bytes beyond the frames", "bytes",
       [](const Sample& s) { return s.OwnPixmapBytes(); }, noise.pixmapBytes},
  };
  for (const Figure& f : figures) {
    std::vector<std::int64_t> first, last;
    for (std::size_t i = 0; i < kWindow; ++i) {
      first.push_back(f.value(*after[i]));
      last.push_back(f.value(*after[after.size() - kWindow + i]));
    }
    const std::int64_t from = Median(first), to = Median(last);
    // Growth equal to the noise still passes, as does any fall; with a noise of 0 a rise of one is
    // reported.
    if (to - from <= f.noise) continue;
    char line[256];
    std::snprintf(line, sizeof line, "%s grew from %lld to %lld%s%s (noise allowed: %lld)",
                  f.name, static_cast<long long>(from), static_cast<long long>(to),
                  *f.unit ? " " : "", f.unit, static_cast<long long>(f.noise));
    problems.push_back(line);
  }
  return problems;
}

std::string Table(const std::vector<Sample>& samples) {
  std::string text =
      "minute  actions  RSS MB  X clients  windows (own)  pixmaps (own)  pixmap kB (own)  folder"
      "  characters\n";
  for (const Sample& s : samples) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%6.1f  %7d  %6.2f  %9d  %7lld (%3lld)  %7lld (%3lld)  %8lld (%5lld)  %-6s  %d\n",
                  s.minute, s.actions, static_cast<double>(s.rssKb) / 1024, s.clients,
                  static_cast<long long>(s.windows), static_cast<long long>(s.OwnWindows()),
                  static_cast<long long>(s.pixmaps), static_cast<long long>(s.OwnPixmaps()),
                  static_cast<long long>(s.pixmapBytes / 1024),
                  static_cast<long long>(s.OwnPixmapBytes() / 1024), s.folder.c_str(),
                  s.characters);
    text += line;
  }
  return text;
}

}  // namespace wisplet::desktopsoak
