// Whether another program's full-screen window is in front on the primary monitor, decided from
// plain facts about the foreground window, so that the rule is the same wherever the facts come
// from (the Windows backend reads them from the system once a second).
#pragma once

namespace wisplet::platform {

// Pixels of the desktop; right and bottom are exclusive.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ForegroundFacts {
  bool present = false;     // some window has the foreground
  bool ownProcess = false;  // it is one of this program's windows
  bool desktop = false;     // it is the shell's desktop (wallpaper and icons)
  // The shell reports a full-screen program: busy, Direct3D full screen or presentation mode.
  bool shellReportsFullScreen = false;
  bool onPrimaryMonitor = false;  // the monitor it lies on most is the primary
  bool maximized = false;
  bool caption = false;      // a title bar
  bool sizingFrame = false;  // a frame to resize it by
  ScreenRect rect;            // its outer rectangle
  ScreenRect primaryMonitor;  // the primary monitor's whole rectangle
};

// True while the characters should step aside: the foreground window is another program's and
// lies on the primary monitor, and either the shell reports a full-screen program or the window
// itself covers exactly the primary monitor without being maximized, a caption or a sizing
// frame (a maximized window fills the monitor too when the taskbar hides itself). The shell's
// desktop fills the monitor without a frame as well, and never counts.
bool FullScreenProgramInFront(const ForegroundFacts& facts);

}  // namespace wisplet::platform
