// The desktop's DPI on a test display, published as desktops publish it to X programs: Xft.dpi
// among the display's X resources, set with xrdb.
#pragma once

#include <string>

namespace wisplet::testsupport {

// Merges "Xft.dpi: dpi" into the display's resources; false when xrdb did not.
bool SetDesktopDpi(const std::string& display, int dpi);

// Removes the display's resources, so that what runs on it next finds no DPI set.
bool ClearXResources(const std::string& display);

}  // namespace wisplet::testsupport
