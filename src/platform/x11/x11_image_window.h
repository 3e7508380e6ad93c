// An X window of the program's own connection that shows a picture of the drawing module (a
// menu pane, a dialog's inside), in the visual the program's windows take now.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

#include "platform/drawn/drawing.h"
#include "platform/monitors.h"
#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

class ImageWindow {
 public:
  // Made at `place` (device pixels), not mapped; override-redirect for a menu pane, a
  // top-level window the window manager frames otherwise. `events`: the event mask.
  ImageWindow(const Connection& connection, const ScreenRect& place, bool overrideRedirect,
              std::uint32_t events);
  ~ImageWindow();
  ImageWindow(const ImageWindow&) = delete;
  ImageWindow& operator=(const ImageWindow&) = delete;

  xcb_window_t Id() const { return window_; }
  const ScreenRect& Place() const { return place_; }
  // Copies the picture to the window's top-left corner, in requests under the server's limit.
  void Put(const drawing::Picture& image);

 private:
  const Connection& connection_;
  const Connection::Format format_;
  ScreenRect place_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
};

// The program's icon as _NET_WM_ICON holds it: width, height, then 0xAARRGGBB pixels.
void SetProgramIcon(const Connection& connection, xcb_window_t window);

}  // namespace wisplet::platform::x11
