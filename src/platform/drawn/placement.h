// Where the menu's panes stand on the screen: the menu at the pointer, its submenus beside the
// item that opens them, all kept inside the work area. Device pixels throughout.
#pragma once

#include "platform/monitors.h"

namespace wisplet::platform::drawn {

// The side of its parent a submenu stands on.
enum class Side { Right, Left };

// A pane of width x height opened at the pointer: its corner at the pointer, flipped to the
// pointer's left where it would cross the work area's right edge and above the pointer where
// it would cross the bottom; then moved inside the work area as far as it fits.
ScreenRect PlacePopup(int width, int height, int pointerX, int pointerY, const ScreenRect& work);

struct SubmenuPlace {
  ScreenRect rect;
  Side side = Side::Right;
};

// A submenu beside its parent pane, its first item level with the item that opens it
// (`itemTop`; `firstItemOffset` is how far below its own top a pane's first item stands). It
// keeps to the side its parent opened on where there is room, takes the other side where
// there is not, and the side with more room where neither has enough; it rises where it would
// cross the bottom.
SubmenuPlace PlaceSubmenu(int width, int height, const ScreenRect& parent, int itemTop,
                          int firstItemOffset, Side preferred, const ScreenRect& work);

}  // namespace wisplet::platform::drawn
