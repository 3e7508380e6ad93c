// Whether the X display the program is to use can be opened, looked at before the backend
// starts so that a missing one is one clear line.
#pragma once

#include <string>

#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

// Sets DISPLAY from -display's name (empty: none given), so that the program's X connection
// opens that display, and opens it: the connection, for the backend to go on with. When it
// cannot be opened, prints one line saying so and gives none.
OpenedDisplay CheckDisplay(const std::string& displayOption);

}  // namespace wisplet::platform::x11
