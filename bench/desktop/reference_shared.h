// What the desktop benchmark's references share: which files the frames are, the outline of a
// frame as the program's region records hold it, and running until a signal ends them.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <strings.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wisplet::bench {

// Set once SIGTERM or SIGINT came, after StopOnSignals; only the signal handler sets it.
inline volatile sig_atomic_t gStop = 0;

inline void StopOnSignals() {
  struct sigaction action {};
  action.sa_handler = [](int) { gStop = 1; };
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// The BMP files of the folder, sorted by name, at most the program's 51.
inline std::vector<std::string> BmpFiles(const std::string& folder) {
  constexpr std::size_t kMaxFrames = 51;
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".bmp") == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  if (names.size() > kMaxFrames) names.resize(kMaxFrames);
  return names;
}

// The banded rectangles of the pixels (0x00RRGGBB, top row first) that differ from the top-left
// one: each row's runs, rows with the same runs joined into one band, as the program's region
// records are.
inline std::vector<xcb_rectangle_t> OutlineOf(const std::uint32_t* rgb, int width, int height) {
  std::vector<xcb_rectangle_t> rects;
  const std::uint32_t key = rgb[0];
  std::vector<std::pair<int, int>> band, row;
  int bandTop = 0;
  const auto closeBand = [&](int bottom) {
    for (const auto& [left, right] : band)
      rects.push_back({static_cast<std::int16_t>(left), static_cast<std::int16_t>(bandTop),
                       static_cast<std::uint16_t>(right - left),
                       static_cast<std::uint16_t>(bottom - bandTop)});
  };
  for (int y = 0; y < height; ++y) {
    row.clear();
    const std::uint32_t* p = rgb + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width;) {
      if (p[x] == key) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < width && p[x] != key) ++x;
      row.emplace_back(left, x);
    }
    if (row != band) {
      closeBand(y);
      band = row;
      bandTop = y;
    }
  }
  closeBand(height);
  return rects;
}

}  // namespace wisplet::bench
