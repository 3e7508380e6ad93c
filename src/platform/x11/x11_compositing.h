// Whether the X server's screen is composited: always under XWayland (the Wayland compositor
// draws every X window), and on a plain X server while a compositing manager owns the
// selection _NET_WM_CM_S<screen>, followed as managers come and go.
#pragma once

#include <xcb/xcb.h>

#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

class CompositingWatch {
 public:
  // Finds out whether the server is XWayland and reads the selection's owner. follow: asks
  // first to be told when the selection changes hands (XFixes); without XFixes, or without
  // follow, the first reading stands.
  CompositingWatch(const Connection& connection, bool follow);
  // Whether the event tells of the selection changing hands; reads the new owner then.
  bool HandleEvent(const xcb_generic_event_t* event);

  bool XWayland() const { return xwayland_; }
  bool ManagerRunning() const { return owner_ != XCB_NONE; }
  bool Composited() const { return xwayland_ || ManagerRunning(); }
  // The selection's name, "_NET_WM_CM_S0" for screen 0.
  const char* SelectionName() const { return selectionName_; }

 private:
  const Connection& connection_;
  xcb_atom_t selection_ = XCB_NONE;
  char selectionName_[32] = {};
  xcb_window_t owner_ = XCB_NONE;
  bool xwayland_ = false;
  bool xfixes_ = false;
  std::uint8_t xfixesFirstEvent_ = 0;
};

}  // namespace wisplet::platform::x11
