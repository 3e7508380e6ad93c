// The test's own connection to the X server, reading back what a person would see: the
// program's top-level windows, where they stand, their shapes and the screen's pixels.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "e2e_shape.h"

namespace wisplet::e2e {

struct Place {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Place&) const = default;
};

struct TopWindow {
  xcb_window_t id = 0;
  int x = 0, y = 0, width = 0, height = 0;  // relative to the root
  bool mapped = false;
  bool overrideRedirect = false;
  Place frame;  // the window manager's frame around it, or the window itself
};

// A screenshot of the root window as 0xRRGGBB values.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

class Probe {
 public:
  explicit Probe(const std::string& display);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  bool Ok() const { return c_ != nullptr && !xcb_connection_has_error(c_); }

  // The top-level windows whose WM_CLASS names the program: "wisplet" for the Linux build,
  // "wisplet.exe" for the Windows one under Wine. A window manager's frame is looked through.
  std::vector<TopWindow> ProgramWindows() const;
  // Where each window stands now, in one round of requests; nothing for a window that is gone.
  std::vector<std::optional<Place>> Places(const std::vector<xcb_window_t>& windows) const;
  // Mapped or not.
  std::optional<Place> PlaceOf(xcb_window_t window) const;
  // The root's children, bottom first: window managers' frames, override-redirect windows.
  std::vector<xcb_window_t> Stacking() const;
  // The root's child that holds a mapped client of that WM_CLASS instance (another program's
  // window, such as "xterm"), or 0.
  xcb_window_t TopLevelOf(const std::string& instance) const;
  // The title (WM_NAME) of the first client of that WM_CLASS instance, or "".
  std::string TitleOf(const std::string& instance) const;
  // The bounding shape's rectangles, in the window's own pixels, as the server holds them.
  std::vector<Rect> BoundingShape(xcb_window_t window) const;
  Mask ShapeMask(xcb_window_t window, int width, int height) const {
    return Mask::FromRects(width, height, BoundingShape(window));
  }
  // Holds other clients off while shape and pixels are read together.
  void Grab() const;
  void Ungrab() const;
  Screenshot Capture() const;
  // The pixels a window shows, as raw bytes, to tell when it has repainted.
  std::string WindowPixels(xcb_window_t window, int width, int height) const;
  // Gives the desktop (the root) a plain colour, as a wallpaper would, for screenshots.
  void PaintDesktop(std::uint32_t rgb) const;
  // The work area a window manager publishes for its current desktop, or nothing.
  std::optional<Place> WorkArea() const;
  // The top-level window under the pointer (0 for the bare root) and the pointer's place.
  xcb_window_t WindowUnderPointer(int* x = nullptr, int* y = nullptr) const;

 private:
  bool IsProgramClass(xcb_window_t window) const;
  std::string Instance(xcb_window_t window) const;  // WM_CLASS's instance name, in lower case
  xcb_window_t FindClient(xcb_window_t window, int depth, const std::string& instance) const;
  xcb_window_t FindProgramClient(xcb_window_t window, int depth) const;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
};

}  // namespace wisplet::e2e
