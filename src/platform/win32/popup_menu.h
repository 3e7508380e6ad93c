// The popup menu as a native menu: built from the program's entries, tracked at the mouse
// position, and the chosen command mapped back to the program's number.
#pragma once

#include <optional>
#include <vector>

#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

// The native menu for entries; commandOf[i - 1] is the program's number of native item i.
// The caller destroys the menu.
HMENU BuildPopupMenu(const std::vector<platform::MenuEntry>& entries, std::vector<int>& commandOf);

// Tracks the menu at the mouse position with owner as its owner window, until an item is
// chosen or the menu is dismissed.
std::optional<int> TrackPopupMenuAtCursor(const std::vector<platform::MenuEntry>& entries,
                                          HWND owner);

}  // namespace wisplet::win32
