// The primary monitor as the program's screen: the layout read afresh after a change, the
// origin moved to the new primary's corner, and windows stranded on a vanished monitor brought
// back.
#include <algorithm>

#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {

void X11Platform::RefreshLayout() {
  layoutStale_ = false;
  const MonitorLayout next = ChooseLayout(layoutSource_.Read());

  // The panels' struts shape the work area: their changes are watched as they come.
  for (const xcb_window_t panel : layoutSource_.Panels()) {
    if (panel == activeWindow_ ||
        std::find(watchedPanels_.begin(), watchedPanels_.end(), panel) != watchedPanels_.end())
      continue;
    SelectEvents(panel, XCB_EVENT_MASK_PROPERTY_CHANGE);
  }
  watchedPanels_ = layoutSource_.Panels();

  if (next == layout_) return;
  const MonitorLayout before = layout_;
  const ScreenMapping old = mapping_;
  layout_ = next;
  mapping_.originX = next.primary.x;
  mapping_.originY = next.primary.y;
  // The full-screen rule asks for a window that covers the primary: perhaps another one now.
  activeStale_ = true;
  if (before.primary.Empty()) return;  // the first reading: no window stands anywhere yet

  // Every window stays where it is on the screen, so its coordinates change with the origin;
  // one that stood on a monitor that went away and now overlaps none comes just inside the
  // primary, once, now, as Windows brings such windows back itself.
  for (auto& [id, w] : windows_) {
    ScreenRect place{static_cast<std::int32_t>(old.DeviceX(w.x)),
                     static_cast<std::int32_t>(old.DeviceY(w.y)),
                     static_cast<std::int32_t>(old.DeviceLength(w.width)),
                     static_cast<std::int32_t>(old.DeviceLength(w.height))};
    const std::optional<ScreenRect> rescued =
        w.xid != 0 && w.shown ? RescuePlace(place, before, next) : std::nullopt;
    if (rescued) place = *rescued;
    w.x = mapping_.ProgramX(place.x);
    w.y = mapping_.ProgramY(place.y);
    if (rescued) Configure(id, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y);
  }
  if (move_) {
    move_->startX = mapping_.ProgramX(old.DeviceX(move_->startX));
    move_->startY = mapping_.ProgramY(old.DeviceY(move_->startY));
    move_->x = mapping_.ProgramX(old.DeviceX(move_->x));
    move_->y = mapping_.ProgramY(old.DeviceY(move_->y));
  }
}

}  // namespace wisplet::platform::x11
