// Which monitor is "the screen", the work area on it, and where a window left on a monitor that
// went away is put back: plain arithmetic on what a desktop reports, fed by the backends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wisplet::platform {

// A rectangle in the window system's device pixels, relative to the root's top-left corner.
struct ScreenRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;

  std::int64_t Right() const { return std::int64_t{x} + width; }
  std::int64_t Bottom() const { return std::int64_t{y} + height; }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Overlaps(const ScreenRect& other) const {
    return !Empty() && !other.Empty() && x < other.Right() && other.x < Right() &&
           y < other.Bottom() && other.y < Bottom();
  }
  bool Contains(const ScreenRect& other) const {
    return x <= other.x && y <= other.y && other.Right() <= Right() &&
           other.Bottom() <= Bottom();
  }
  bool operator==(const ScreenRect&) const = default;
};

// One monitor as the window system lists it.
struct Monitor {
  ScreenRect bounds;
  std::string name;
  bool primary = false;
  std::optional<ScreenRect> workArea;  // where the system says (Windows); X leaves it open
};

// The space a panel reserves along the root's edges (the EWMH strut of a dock window): widths
// in from each edge, and the stretch of that edge each one covers, ends included. A strut
// without stretches covers its whole edge.
struct Strut {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
  std::int32_t leftStartY = 0, leftEndY = -1, rightStartY = 0, rightEndY = -1;
  std::int32_t topStartX = 0, topEndX = -1, bottomStartX = 0, bottomEndX = -1;
  // From _NET_WM_STRUT_PARTIAL's twelve values, or _NET_WM_STRUT's four (whole edges).
  static Strut FromValues(const std::vector<std::uint32_t>& values, const ScreenRect& root);
};

// Everything a desktop tells about its monitors, as read from the window system.
struct DesktopReport {
  ScreenRect root;
  std::vector<Monitor> monitors;      // RandR's monitors (Linux) or the system's list (Windows)
  std::vector<ScreenRect> heads;      // Xinerama's heads, in their order
  // The struts of the panels that publish one (dock windows); a window manager's own panel
  // may publish none and only shrink the desktop's work area.
  std::vector<Strut> panels;
  std::optional<ScreenRect> workArea;  // the desktop-wide work area (_NET_WORKAREA)
};

// The monitors as the program uses them.
struct MonitorLayout {
  ScreenRect primary;               // "the screen": the program's coordinates start here
  ScreenRect workArea;              // the primary less its panels
  std::vector<ScreenRect> monitors;  // every monitor, the primary among them

  // The floor line's height as the system metrics give it on Windows: the work area's height,
  // counted from the primary's top.
  std::int32_t FloorHeight() const { return workArea.height; }
  bool operator==(const MonitorLayout&) const = default;
};

// The primary monitor, in this order: the one marked primary; else the one at the root's
// origin, else the first; Xinerama's first head where there is no monitor list, or where it
// holds one unmarked monitor while Xinerama has more heads (a server that reports its
// Xinerama screen as one monitor); else the root itself. The work area is the primary less
// the panels on it where the panels are known, else the desktop's work area clipped to the
// primary, else the whole primary. Monitors and heads count as far as they lie on the root,
// and one wholly outside it not at all.
MonitorLayout ChooseLayout(const DesktopReport& report);

// The desktop of a window system that lists outputs and marks none primary (Wayland): the root
// is the box around them all, and the first output named in the desktop's own order of
// outputs (KDE's output order; empty where there is none) is marked primary. ChooseLayout
// then takes that one, else the output at the root's top-left corner, else the first.
DesktopReport ReportOfOutputs(std::vector<Monitor> outputs, const std::vector<std::string>& order);

// Where a window goes after the monitors changed from `before` to `after`: a window that was
// on a monitor that is gone and now overlaps none is put just inside the nearest edges of the
// primary. Nothing for any other window, which stays where it is.
std::optional<ScreenRect> RescuePlace(const ScreenRect& window, const MonitorLayout& before,
                                      const MonitorLayout& after);

}  // namespace wisplet::platform
