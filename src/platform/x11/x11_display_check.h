// Whether the X display the program is to use can be opened, looked at before the backend
// starts so that a missing one is one clear line.
#pragma once

#include <string>

namespace wisplet::platform::x11 {

// Sets DISPLAY from -display's name (empty: none given), so that the program's X connection
// opens that display, and tells whether it can be opened; when not, prints one line saying so.
bool CheckDisplay(const std::string& displayOption);

}  // namespace wisplet::platform::x11
