// The desktop soak's figures, taken once a minute: the program's resident memory and what the
// X server holds for it, and whether they stay flat once the program has warmed up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wisplet::desktopsoak {

struct Sample {
  double minute = 0;
  int actions = 0;  // done since the start
  std::int64_t rssKb = 0;
  int clients = 0;
  std::int64_t windows = 0, pixmaps = 0, pixmapBytes = 0;
  // What the moment's state alone explains: the characters' windows, the current folder's
  // frames as pixmaps and their bytes.
  std::string folder;
  int characters = 0;
  int frames = 0;
  std::int64_t frameBytes = 0;

  // The figures with the moment's state taken out, which a program that keeps nothing it
  // should let go of holds flat: the state changes with every command.
  std::int64_t OwnWindows() const { return windows - characters; }
  std::int64_t OwnPixmaps() const { return pixmaps - frames; }
  std::int64_t OwnPixmapBytes() const { return pixmapBytes - frameBytes; }
};

// How far a figure may grow after the warm-up and still count as flat.
struct Noise {
  std::int64_t rssKb = 0;
  std::int64_t windows = 0, pixmaps = 0, pixmapBytes = 0;
};

// The figures' growth from the warm-up's end to the run's end: the median of the first five
// samples taken at or after warmupMinutes against the median of the last five. Medians, so
// that one sample taken in a passing state (a folder's frames being decoded) decides nothing.
// One line for each figure that grew beyond the noise; none when the samples after the
// warm-up are too few to tell (fewer than ten).
std::vector<std::string> GrowthBeyondNoise(const std::vector<Sample>& samples,
                                           double warmupMinutes, const Noise& noise);
// Whether there are enough samples after the warm-up to judge growth.
bool CanJudgeGrowth(const std::vector<Sample>& samples, double warmupMinutes);

// The per-minute table, a header line and one line per sample.
std::string Table(const std::vector<Sample>& samples);

}  // namespace wisplet::desktopsoak
