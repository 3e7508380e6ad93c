// What the X server tells about the desktop's monitors: RandR's monitors, Xinerama's heads,
// the struts of the panels and the desktop's work area, read for the choice of the primary.
#pragma once

#include <xcb/xcb.h>

#include <vector>

#include "platform/monitors.h"
#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

class LayoutSource {
 public:
  // Finds out which of RandR (with monitors) and Xinerama the server has.
  explicit LayoutSource(const Connection& connection);
  // Asks RandR for its notices of changed outputs, CRTCs and screen sizes on the root. A
  // monitor defined or removed by a client comes as a ConfigureNotify of the root.
  void SelectEvents() const;
  bool IsRandrEvent(const xcb_generic_event_t* event) const;
  // A handful of round trips: made when something changed, never on a tick.
  DesktopReport Read();
  // The panels (dock windows) the last Read found: a change of their struts is a change of
  // the work area.
  const std::vector<xcb_window_t>& Panels() const { return panels_; }

 private:
  const Connection& connection_;
  bool randrMonitors_ = false;
  bool randr_ = false;
  std::uint8_t randrFirstEvent_ = 0;
  bool xinerama_ = false;
  std::vector<xcb_window_t> panels_;
};

}  // namespace wisplet::platform::x11
