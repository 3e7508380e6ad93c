// The program settings file's keys that only the desktop backends read, once at start-up, and
// that the program never writes: how the characters meet full-screen programs, and the scale
// they are drawn at on a high-DPI screen.
#pragma once

#include <string>

namespace wisplet {

struct DesktopSettings {
  // "FullScreen=Show": the characters stay in front of full-screen programs. Any other value,
  // or none, lets them step aside while one is in front.
  bool showOverFullScreen = false;
  // "Scale=1" to "Scale=4" forces the drawing scale; 0 leaves it to the desktop's DPI.
  int forcedScale = 0;
};

// Read from the program settings file in programFolder, trimmed and compared exactly as every
// other setting is. A missing file or key reads as the defaults.
DesktopSettings ReadDesktopSettings(const std::string& programFolder);

inline constexpr int kMaxDrawingScale = 4;

// The drawing scale for a desktop's logical DPI: the whole number nearest DPI / 96, halves
// rounding up (144 DPI, 150 %, is 2), at least 1 and at most kMaxDrawingScale.
int ScaleForDpi(double dpi);

// The forced scale where the settings force one, else ScaleForDpi(dpi).
int ChooseDrawingScale(const DesktopSettings& settings, double dpi);

}  // namespace wisplet
